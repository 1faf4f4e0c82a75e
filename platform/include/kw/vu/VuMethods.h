// One list of methods per host interface. Each interface of the UI framework and of the chat-frame
// framework that a module class may decorate is written once as an X-macro list:
//
//   #define KW_METHODS_IVuButton(M, D) M(D, 191, SetText, (BSTR text), (text)) M(D, 215, ...)
//
// each row giving the slot number, the method name, its parameters and the argument names. The
// interface declares its methods from the list (KW_DECLARE_METHODS), the stand-in implements them
// from it, and the module's delegating base generates its forwarders from it, so the three can
// never disagree. Every listed method returns HRESULT. Slots nobody names are not listed.
#pragma once

#include "kw/com/Unknown.h"

#define KW_VU_PURE_METHOD(D, slot, name, params, args) virtual HRESULT name params = 0;

// Declares the pure methods of interface Itf from KW_METHODS_<Itf>.
#define KW_DECLARE_METHODS(Itf) KW_METHODS_##Itf(KW_VU_PURE_METHOD, Itf)

// Expands M(D, slot, name, params, args) once per method of Itf (Itf's own methods, not its bases').
#define KW_FOR_EACH_METHOD(Itf, M, D) KW_METHODS_##Itf(M, D)
