// Filters of extension lists: the typed agent match and the default record predicate.
#include <string>

#include "CoreState.h"
#include "kw/com/ComObject.h"
#include "kw/plinth/KwDataBuild.h"

namespace kw::core_detail {
namespace {

// Frees a BSTR out-argument at scope end.
struct BstrHolder {
  BSTR b = nullptr;
  // SysFreeString accepts null, so a getter that failed before setting b needs no check.
  ~BstrHolder() { SysFreeString(b); }
};

// Records that hold themselves would recurse without end; past this depth they are not equal.
constexpr int kMaxDepth = 64;

bool RecordsEqualAt(IKwDataRead* a, IKwDataRead* b, int depth);
bool ArraysEqualAt(IKwArrayRead* a, IKwArrayRead* b, int depth);

// Records and lists compare by content, everything else as KwValue does (interfaces by identity).
bool ValuesEqual(const KwValue& a, const KwValue& b, int depth) {
  // A record against anything else is unequal at once. Two entries with the same pointer, two
  // nulls included, are equal without a walk.
  const auto* ra = a.Get<ComPtr<IKwData>>();
  const auto* rb = b.Get<ComPtr<IKwData>>();
  if (ra || rb) return ra && rb && (ra->get() == rb->get() || RecordsEqualAt(ra->get(), rb->get(), depth + 1));
  const auto* la = a.Get<ComPtr<IKwArray>>();
  const auto* lb = b.Get<ComPtr<IKwArray>>();
  // Only these two steps into a nested record or list raise depth. With the outermost pair at 0, a
  // pair at depth 64 is still walked and one at 65 is unequal unless both sides are the same
  // pointer.
  if (la || lb) return la && lb && (la->get() == lb->get() || ArraysEqualAt(la->get(), lb->get(), depth + 1));
  return a == b;
}

// Order counts here: [1, 2] and [2, 1] differ. An item that cannot be read makes the lists
// unequal.
bool ArraysEqualAt(IKwArrayRead* a, IKwArrayRead* b, int depth) {
  if (!a || !b || depth > kMaxDepth) return false;
  long na = 0, nb = 0;
  if (FAILED(a->GetCount(&na)) || FAILED(b->GetCount(&nb)) || na != nb) return false;
  for (long i = 0; i < na; ++i) {
    KwValue va, vb;
    if (FAILED(ReadKwItem(a, i, &va)) || FAILED(ReadKwItem(b, i, &vb)) || !ValuesEqual(va, vb, depth)) return false;
  }
  return true;
}

// Walks the keys of a and reads each by name from both records, so field order does not matter.
// The count check comes first because the keys of b are not walked.
bool RecordsEqualAt(IKwDataRead* a, IKwDataRead* b, int depth) {
  if (!a || !b || depth > kMaxDepth) return false;
  long na = 0, nb = 0;
  if (FAILED(a->GetCount(&na)) || FAILED(b->GetCount(&nb)) || na != nb) return false;
  for (long i = 0; i < na; ++i) {
    // Declared inside the loop so that each key is freed before the next one is fetched.
    BstrHolder key;
    if (FAILED(a->GetKeyAt(i, &key.b))) return false;
    const std::u16string k(BstrView(key.b));
    KwValue va, vb;
    if (FAILED(ReadKwField(a, k.c_str(), &va)) || FAILED(ReadKwField(b, k.c_str(), &vb)) ||
        !ValuesEqual(va, vb, depth))
      return false;
  }
  return true;
}

class CTypedExtensionAgentMatch : public HostObject<IKwExtensionAgentMatch> {
 public:
  explicit CTypedExtensionAgentMatch(REFGUID type) : type_(type) {}

  // Only a null matched is an error. A filter that is null, lacks "info" or cannot be read is
  // simply no match: S_OK with FALSE.
  HRESULT Match(IKwData* registrationFilter, BOOL* matched) override {
    if (!matched) return E_POINTER;
    *matched = FALSE;
    if (!registrationFilter) return S_OK;
    ComPtr<IKwArray> info;
    if (FAILED(registrationFilter->GetArray(u"info", info.put())) || !info) return S_OK;
    long count = 0;
    if (FAILED(info->GetCount(&count))) return S_OK;
    for (long i = 0; i < count; ++i) {
      ComPtr<IKwData> entry;
      // An unusable entry is skipped, not final, so a later one can still match.
      if (FAILED(info->GetData(i, entry.put())) || !entry) continue;
      BstrHolder text;
      if (FAILED(entry->GetStr(u"type", &text.b))) continue;
      if (GuidFromString(BstrView(text.b)) == type_) {
        *matched = TRUE;
        return S_OK;
      }
    }
    return S_OK;
  }

 private:
  GUID type_;
};

}  // namespace

// Two null records are not equal here, unlike two null record fields inside them. The identity
// test also lets a record that holds itself equal itself.
bool RecordsEqual(IKwDataRead* a, IKwDataRead* b) {
  if (!a || !b) return false;
  return SameObject(a, b) || RecordsEqualAt(a, b, 0);
}

}  // namespace kw::core_detail

namespace Util::Extension {

// On TRUE the caller owns the one reference that Detach hands over.
BOOL CreateTypedExtensionAgentMatch(REFGUID type, IKwExtensionAgentMatch** out) {
  if (!out) return FALSE;
  *out = nullptr;
  auto match = kw::MakeObject<kw::core_detail::CTypedExtensionAgentMatch>(type);
  if (!match) return FALSE;
  *out = match.Detach();
  return TRUE;
}

}  // namespace Util::Extension
