// The common component interface through which the platform starts and stops a manager-type
// component and fetches the sinks it serves.
#pragma once

#include "kw/com/Unknown.h"

struct IPlatformComponent : IDispatch {
  KW_INTERFACE(IDispatch, "{5D206F0D-9BFE-4691-B1CE-1C7659BCAC0D}");
  // Start: the component stores the handlers in its sink adapters and starts its own work.
  virtual HRESULT Connect() = 0;  // slot 7
  // Stop: the adapters' handlers go back to null (their owner stays set) and own work stops.
  virtual HRESULT Disconnect() = 0;  // slot 8
};

struct IPlatformComponentEx : IPlatformComponent {
  KW_INTERFACE(IPlatformComponent, "{E094494E-D336-492A-8037-F9581A01EC78}");
  // For a served sink IID stores the sink with one reference added; otherwise the component's own
  // code. The reserved words are not read.
  virtual HRESULT GetSink(REFIID riid, DWORD reserved1, DWORD reserved2, IUnknown** ppSink) = 0;  // slot 9
};

inline constexpr IID IID_IPlatformComponent = IPlatformComponent::iid;
inline constexpr IID IID_IPlatformComponentEx = IPlatformComponentEx::iid;
