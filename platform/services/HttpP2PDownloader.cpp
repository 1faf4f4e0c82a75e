/*
 * Stands in for a downloader: it records tasks and their items, and leaves it to CompleteP2PTask
 * to say how a download ended. A task is created, given items, then started; only a started task
 * can be completed. Completion writes the body to the target file, tells the sink and drops the
 * task. Tasks, the id counter and the preset results are shared by all downloader objects, and the
 * reset hook clears them.
 */
#include "kw/services/HttpP2PDownloader.h"

#include <map>

#include "kw/com/Bstr.h"
#include "kw/com/ComObject.h"
#include "kw/com/ComPtr.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"

namespace {


struct Task {
  kw::P2PTask task;
  // Numbers supplied by CompleteP2PTask, read back by the sink through QueryTaskInfoDWord.
  std::map<std::u16string, DWORD> response;
  kw::ComPtr<IKwHttpP2PDownloaderSink> sink;
};

struct State {
  std::vector<Task> tasks;
  DWORD nextId = 1;
  bool available = true;
  HRESULT startResult = S_OK;
};

State& S() {
  static auto* state = new State();
  return *state;
}

// The pointer goes into the task vector, so creating or erasing a task may leave it dangling. Use
// it at once and look the task up again after calling out.
Task* Find(DWORD id) {
  for (auto& t : S().tasks)
    if (t.task.id == id) return &t;
  return nullptr;
}

std::string U8(std::u16string_view s) { return Util::Convert::WSToUtf8(s); }

class Downloader : public kw::HostObject<IHttpP2PDownloader> {
 public:
  HRESULT CreateTask(BSTR url, DWORD, BSTR targetFile, DWORD* taskId) override {
    if (!taskId) return E_POINTER;
    // Only the url is required. A task with an empty target file is accepted and completes without
    // writing anything.
    if (kw::BstrView(url).empty()) return E_INVALIDARG;
    Task t;
    t.task.id = S().nextId++;
    t.task.url = std::u16string(kw::BstrView(url));
    t.task.file = std::u16string(kw::BstrView(targetFile));
    kw::JournalAppend("p2p.task", std::to_string(t.task.id) + " " + U8(t.task.url) + " -> " + U8(t.task.file));
    *taskId = t.task.id;
    S().tasks.push_back(std::move(t));
    return S_OK;
  }
  HRESULT AddTaskInfoStr(DWORD taskId, LPCWSTR name, BSTR value) override {
    return AddItem(taskId, name, std::u16string(kw::BstrView(value)));
  }
  HRESULT AddTaskInfoDWord(DWORD taskId, LPCWSTR name, DWORD value) override {
    return AddItem(taskId, name, Util::Convert::DWordToStr(value).str());
  }
  HRESULT QueryTaskInfoDWord(DWORD taskId, LPCWSTR name, DWORD* value) override {
    if (!value) return E_POINTER;
    Task* t = Find(taskId);
    if (!t || !name) return E_INVALIDARG;
    auto it = t->response.find(name);
    // S_FALSE tells a known task without this item apart from a bad id, and leaves *value
    // untouched.
    if (it == t->response.end()) return S_FALSE;
    *value = it->second;
    return S_OK;
  }
  HRESULT SetSink(IKwHttpP2PDownloaderSink* sink) override {
    m_sink = sink;
    return S_OK;
  }
  HRESULT StartTask(DWORD taskId) override {
    Task* t = Find(taskId);
    if (!t || t->task.started) return E_INVALIDARG;
    kw::JournalAppend("p2p.start", std::to_string(taskId));
    // A preset failure leaves the task unstarted, so it can be started again later; the attempt is
    // in the journal either way.
    if (FAILED(S().startResult)) return S().startResult;
    t->task.started = true;
    // The sink is fixed when the task starts. A later SetSink affects only tasks started after it.
    t->sink = m_sink;
    return S_OK;
  }

 private:
  HRESULT AddItem(DWORD taskId, LPCWSTR name, std::u16string value) {
    Task* t = Find(taskId);
    if (!t || !name || !*name) return E_INVALIDARG;
    // The journal gets the masked form from P2PItemShown, while the task keeps the real value.
    kw::JournalAppend("p2p.item", std::to_string(taskId) + " " + U8(name) + " " + U8(kw::P2PItemShown(name, value)));
    t->task.items.emplace_back(name, std::move(value));
    return S_OK;
  }

  kw::ComPtr<IKwHttpP2PDownloaderSink> m_sink;
};

void Register() {
  kw::MapObject(IHttpP2PDownloader::iid, [](REFIID riid, void** ppv) -> HRESULT {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // Read at each request, so switching availability needs no new mapping.
    if (!S().available) return E_FAIL;
    auto d = kw::MakeObject<Downloader>();
    if (!d) return E_OUTOFMEMORY;
    return d->QueryInterface(riid, ppv);
  });
}

const bool registered = [] {
  Register();
  kw::RegisterResetHook([] {
    S().tasks.clear();
    S().nextId = 1;
    S().available = true;
    S().startResult = S_OK;
    Register();
  });
  return true;
}();

}  // namespace

namespace kw {

// Masks the value of an item named "key" in any letter case. The name must match as a whole, so
// "keys" is shown unmasked.
std::u16string P2PItemShown(std::u16string_view name, std::u16string_view value) {
  const bool key = name.size() == 3 && (name[0] == u'K' || name[0] == u'k') && (name[1] == u'E' || name[1] == u'e') &&
                   (name[2] == u'Y' || name[2] == u'y');
  return key ? std::u16string(u"***") : std::u16string(value);
}

std::vector<P2PTask> P2PTasks() {
  std::vector<P2PTask> out;
  for (const auto& t : S().tasks) out.push_back(t.task);
  return out;
}

// Finishes one started task and returns false when none matches. An id of 0 takes the first
// started task in order of creation.
bool CompleteP2PTask(DWORD id, DWORD result, std::string_view body,
                     std::vector<std::pair<std::u16string, DWORD>> responseNumbers) {
  Task* t = nullptr;
  for (auto& each : S().tasks)
    if (each.task.started && (id == 0 || each.task.id == id)) {
      t = &each;
      break;
    }
  if (!t) return false;
  // The id is copied because t may dangle once the sink has run.
  const DWORD taskId = t->task.id;
  for (auto& [name, value] : responseNumbers) t->response[name] = value;
  std::u16string file;
  // The file name is reported only if result is 0, a target was given and the write worked;
  // otherwise the sink gets a null path. A failed write does not change result.
  if (result == 0 && !t->task.file.empty() && kw::WriteFileBytes(t->task.file, body)) file = t->task.file;
  JournalAppend("p2p.complete", std::to_string(taskId) + " result " + std::to_string(result) + " file " +
                                    (file.empty() ? std::string("none") : U8(file)));
  // This reference keeps the sink alive through the call even if the task is removed meanwhile.
  kw::ComPtr<IKwHttpP2PDownloaderSink> sink = t->sink;
  BOOL handled = FALSE;
  // The task stays findable while the sink runs, so its response items can be read.
  if (sink) sink->OnComplete(taskId, 0, file.empty() ? nullptr : file.c_str(), result, &handled);
  // Searched afresh by id, since the sink may have created or completed tasks and so moved the
  // elements.
  for (auto it = S().tasks.begin(); it != S().tasks.end(); ++it)
    if (it->task.id == taskId) {
      S().tasks.erase(it);
      break;
    }
  return true;
}

void SetP2PDownloaderAvailable(bool available) { S().available = available; }
void SetP2PStartResult(HRESULT result) { S().startResult = result; }

}  // namespace kw
