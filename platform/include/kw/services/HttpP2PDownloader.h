// The platform's task downloader, made with CreatePlatformObject under its id. A task is made with
// its address and target file, given named request items (text or number), and started; its end
// comes through the sink's OnComplete. Request items and response items are kept apart, so a
// response item never reads back what was sent under the same name.
//
// Here nothing goes to a network: a started task waits until a test or scenario completes it
// (kw::CompleteP2PTask). Result 0 writes the body into the task's target file and hands that file;
// result 1 ("not changed") and every other result hand no file.
//
// Journal lines (secrets masked):
//   "p2p.task <id> <url> -> <target file>"   a task made
//   "p2p.item <id> <name> <value>"           a request item added (text or decimal number); the
//                                            value of a "Key" item (a signed key) shows as "***"
//   "p2p.start <id>"                         a task started
//   "p2p.complete <id> result <r> file <path or none>"
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kw/com/Unknown.h"
#include "kw/com/Bstr.h"
#include "kw/plinth/HttpP2PDownloaderSink.h"

struct IHttpP2PDownloader : IUnknown {
  KW_INTERFACE(IUnknown, "{FE4A5C5F-9A70-4773-AD56-A0CBAF92A62C}");
  // S_OK with a new task id; E_INVALIDARG (id as it was) for an empty url; E_POINTER for a null id.
  virtual HRESULT CreateTask(BSTR url, DWORD flags, BSTR targetFile, DWORD* taskId) = 0;
  // E_INVALIDARG for an unknown task or an empty name.
  virtual HRESULT AddTaskInfoStr(DWORD taskId, LPCWSTR name, BSTR value) = 0;
  virtual HRESULT AddTaskInfoDWord(DWORD taskId, LPCWSTR name, DWORD value) = 0;
  // A response number item of the task; *value kept as preset when the item is absent (S_FALSE).
  virtual HRESULT QueryTaskInfoDWord(DWORD taskId, LPCWSTR name, DWORD* value) = 0;
  virtual HRESULT SetSink(IKwHttpP2PDownloaderSink* sink) = 0;
  // E_INVALIDARG for an unknown or already started task; else the result the stand-in is set to
  // give (S_OK by default).
  virtual HRESULT StartTask(DWORD taskId) = 0;
};

namespace kw {

struct P2PTask {
  DWORD id = 0;
  std::u16string url;   // as given, secrets included: for assertions only, never printed
  std::u16string file;  // the target file
  std::vector<std::pair<std::u16string, std::u16string>> items;  // request items in order, as given
  bool started = false;
};

// A request item's value as it may be shown (journal, transcripts): "***" for a "Key" item (any
// case), which carries a key; the value itself otherwise.
std::u16string P2PItemShown(std::u16string_view name, std::u16string_view value);

// Tasks made and not yet completed, oldest first.
std::vector<P2PTask> P2PTasks();
// Completes task id (0: the oldest started one) as above; response numbers are set before the sink
// hears OnComplete(id, 0, file or null, result, &handled). false when no such started task waits.
bool CompleteP2PTask(DWORD id, DWORD result, std::string_view body,
                     std::vector<std::pair<std::u16string, DWORD>> responseNumbers = {});
// false: CreatePlatformObject of the downloader fails until reset or true.
void SetP2PDownloaderAvailable(bool available);
void SetP2PStartResult(HRESULT result);

}  // namespace kw
