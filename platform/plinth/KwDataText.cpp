/*
 * Turns typed records and lists into a readable text and parses that text back into objects.
 * Dumper walks a value recursively and appends to one string, while Parser is a recursive descent
 * over a single cursor, pos_, and stops at its first error. Both halves share IsBareKeyChar,
 * TagName and InferKind, so a number is written without its type tag only when the parser would
 * infer the same kind from its key and value. A change to one of these helpers therefore alters
 * both directions at once. The public functions at the end wrap the two classes, and RunParser
 * turns the outcome of a parse into either a value or an error text.
 */
#include "kw/plinth/KwDataText.h"

#include <cstdint>
#include <limits>
#include <new>
#include <vector>

#include "kw/com/ComObject.h"
#include "kw/com/Guid.h"

namespace kw {
namespace {

// What "<object>" parses into: an object with no interface of its own.
class CKwPlaceholderObject : public HostObject<IUnknown> {};

// Owns the string that a getter hands back through &b and frees it at scope exit, also when an
// append throws. Each getter call needs a fresh instance, because writing to b twice would lose
// the first string.
struct BstrOut {
  BSTR b = nullptr;
  ~BstrOut() { SysFreeString(b); }
};

// Dumper uses this to decide whether a key needs quotes and Parser to find where an unquoted key
// ends, so a character added here changes what is written and what is accepted together.
bool IsBareKeyChar(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
         c == u'@';
}

// A prefix counts only when an upper-case letter, a digit or '_' follows it. So "dwSize" gives
// DWORD and "nCount" gives INT, while "count" gives nothing because 'o' follows the 'c', and a key
// that is just "b" is too short. The prefixes start with different letters, so at most one can
// match and their order in the table is free.
KW_DATA_TYPE MatchPrefix(std::u16string_view key) {
  struct Prefix {
    std::u16string_view text;
    KW_DATA_TYPE kind;
  };
  static constexpr Prefix kPrefixes[] = {
      {u"dw", KW_DATA_TYPE_DWORD}, {u"b", KW_DATA_TYPE_BOOL}, {u"c", KW_DATA_TYPE_BYTE}, {u"w", KW_DATA_TYPE_WORD}, {u"n", KW_DATA_TYPE_INT},
  };
  for (const Prefix& p : kPrefixes) {
    if (key.size() <= p.text.size() || key.substr(0, p.text.size()) != p.text) continue;
    const char16_t next = key[p.text.size()];
    if ((next >= u'A' && next <= u'Z') || (next >= u'0' && next <= u'9') || next == u'_') return p.kind;
  }
  return KW_DATA_TYPE_NONE;
}

// The numeric kind that a key's type prefix names, or KW_DATA_TYPE_NONE.
KW_DATA_TYPE PrefixKind(std::u16string_view key) {
  // A leading '@' is dropped before matching, so "@dwSize" and "dwSize" give the same kind.
  if (!key.empty() && key.front() == u'@') key.remove_prefix(1);
  if (KW_DATA_TYPE k = MatchPrefix(key); k != KW_DATA_TYPE_NONE) return k;
  // When the start of the key names no kind, the part after the last underscore gets a second try:
  // "item_dwSize" is looked up as "dwSize" and gives DWORD. The start wins when both would match,
  // so "b_dwSize" is a BOOL.
  const size_t underscore = key.rfind(u'_');
  if (underscore != std::u16string_view::npos) return MatchPrefix(key.substr(underscore + 1));
  return KW_DATA_TYPE_NONE;
}

// A number as written: sign and magnitude (a negative zero is zero).
struct Number {
  bool negative = false;
  uint64_t magnitude = 0;
};

// Tests the range on sign and magnitude, so no value has to be cast to a narrower type first. The
// signed kinds reach one further below zero than above: INT takes -2147483648 but not 2147483648.
// BOOL has the range of an int, not just 0 and 1, and kinds that are not numeric fit nothing.
bool Fits(const Number& n, KW_DATA_TYPE kind) {
  const uint64_t m = n.magnitude;
  switch (kind) {
    case KW_DATA_TYPE_BOOL:
    case KW_DATA_TYPE_INT:
      return n.negative ? m <= uint64_t(1) << 31 : m <= uint64_t(std::numeric_limits<int>::max());
    case KW_DATA_TYPE_BYTE:
      return !n.negative && m <= 0xFF;
    case KW_DATA_TYPE_WORD:
      return !n.negative && m <= 0xFFFF;
    case KW_DATA_TYPE_DWORD:
      return !n.negative && m <= 0xFFFFFFFFu;
    case KW_DATA_TYPE_INT64:
      return n.negative ? m <= uint64_t(1) << 63 : m <= uint64_t(std::numeric_limits<INT64>::max());
    default:
      return false;
  }
}

// The kind a bare number gets after key; KW_DATA_TYPE_NONE when it fits no kind.
KW_DATA_TYPE InferKind(std::u16string_view key, const Number& n) {
  // A kind named by the key is binding and never widened: 300 after "cItems" fits no BYTE and
  // yields KW_DATA_TYPE_NONE, although a DWORD could hold it.
  if (KW_DATA_TYPE p = PrefixKind(key); p != KW_DATA_TYPE_NONE) return Fits(n, p) ? p : KW_DATA_TYPE_NONE;
  // Without a prefix the first kind that fits wins, so this order is part of the text format: 5
  // becomes a DWORD, -5 an INT and 4294967296 an INT64. Reordering the list would change the type
  // of untagged numbers in existing text.
  for (KW_DATA_TYPE k : {KW_DATA_TYPE_DWORD, KW_DATA_TYPE_INT, KW_DATA_TYPE_INT64})
    if (Fits(n, k)) return k;
  return KW_DATA_TYPE_NONE;
}

Number ToNumber(INT64 v) {
  Number n;
  n.negative = v < 0;
  // Subtracting from zero in unsigned arithmetic also works for the lowest INT64, whose magnitude
  // of 2^63 has no positive INT64; a plain -v would overflow there.
  n.magnitude = v < 0 ? uint64_t(0) - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  return n;
}

// Reverses ToNumber. The number must already have passed Fits for its target kind, since a larger
// magnitude would wrap into a different value here.
INT64 ToSigned(const Number& n) {
  return n.negative ? static_cast<INT64>(uint64_t(0) - n.magnitude) : static_cast<INT64>(n.magnitude);
}

// These names are both the tags Dumper writes and the words Parser accepts, compared with case.
// The null result for other kinds is what tells Dumper::Value that a value is not a number.
const char* TagName(KW_DATA_TYPE kind) {
  switch (kind) {
    case KW_DATA_TYPE_BOOL: return "BOOL";
    case KW_DATA_TYPE_BYTE: return "BYTE";
    case KW_DATA_TYPE_WORD: return "WORD";
    case KW_DATA_TYPE_DWORD: return "DWORD";
    case KW_DATA_TYPE_INT: return "INT";
    case KW_DATA_TYPE_INT64: return "INT64";
    default: return nullptr;
  }
}

// ---- Dump ----------------------------------------------------------------------------------------

void AppendHex(std::string& out, unsigned value, int digits) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (int i = digits - 1; i >= 0; --i) out += kHex[(value >> (4 * i)) & 0xF];
}

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void AppendQuoted(std::string& out, std::u16string_view text) {
  out += '"';
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    // A high surrogate followed by a low one is joined into one code point before encoding: D83D
    // DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600. The extra ++i then skips the second
    // half.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      AppendUtf8(out, 0x10000 + ((uint32_t(c) - 0xD800) << 10) + (uint32_t(text[i + 1]) - 0xDC00));
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      out += "\\u";
      AppendHex(out, c, 4);
    } else if (c == u'"') {
      out += "\\\"";
    } else if (c == u'\\') {
      out += "\\\\";
    } else if (c == u'\n') {
      out += "\\n";
    } else if (c == u'\t') {
      // The remaining control characters become \x escapes, a carriage return for example \x0d.
      // Raw ones below 0x20 and 0x7F would be rejected by Parser::Text.
      out += "\\t";
    } else if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
      out += "\\x";
      AppendHex(out, c, 2);
    } else {
      AppendUtf8(out, c);
    }
  }
  out += '"';
}

void AppendKey(std::string& out, std::u16string_view key) {
  // An empty key starts out as not bare and is written as "", since Parser::Key needs at least one
  // character in an unquoted key.
  bool bare = !key.empty();
  for (char16_t c : key) bare = bare && IsBareKeyChar(c);
  if (!bare) {
    AppendQuoted(out, key);
    return;
  }
  // The narrowing cast loses nothing, because a bare key holds only ASCII characters.
  for (char16_t c : key) out += static_cast<char>(c);
}

// Appends to a string owned by the caller, which must outlive the dumper. Failures never stop the
// output: a field or item that cannot be read leaves a mark such as <unreadable>, and the walk
// goes on. Text holding that mark, <cycle>, {...} or [...] is for reading only, as Parser accepts
// none of them.
class Dumper {
 public:
  explicit Dumper(std::string& out) : out_(out) {}

  void Record(IKwDataRead* data, int depth) {
    if (!data) {
      out_ += "<null record>";
      return;
    }
    Nest nest(*this, data, depth, "{...}");
    if (!nest.entered) return;
    out_ += '{';
    long count = 0;
    // A failed count is treated as zero, so the record prints as {}.
    if (FAILED(data->GetCount(&count))) count = 0;
    for (long i = 0; i < count; ++i) {
      if (i) out_ += ", ";
      BstrOut key;
      if (FAILED(data->GetKeyAt(i, &key.b))) {
        out_ += "<unreadable>";
        continue;
      }
      // The key is copied into a terminated string, which serves both the field lookup by c_str()
      // and the prefix test in Value.
      const std::u16string k(BstrView(key.b));
      AppendKey(out_, k);
      out_ += ':';
      KwValue v;
      if (FAILED(ReadKwField(data, k.c_str(), &v))) {
        out_ += "<unreadable>";
        continue;
      }
      Value(v, k, depth);
    }
    out_ += '}';
  }

  void List(IKwArrayRead* list, int depth) {
    if (!list) {
      out_ += "<null list>";
      return;
    }
    Nest nest(*this, list, depth, "[...]");
    if (!nest.entered) return;
    out_ += '[';
    long count = 0;
    if (FAILED(list->GetCount(&count))) count = 0;
    for (long i = 0; i < count; ++i) {
      if (i) out_ += ", ";
      KwValue v;
      if (FAILED(ReadKwItem(list, i, &v))) {
        out_ += "<unreadable>";
        continue;
      }
      // Items have no key, so the empty one passed here selects inference by size alone: a DWORD
      // item prints as a plain number, which is also how Parser reads numbers in a list.
      Value(v, {}, depth);
    }
    out_ += ']';
  }

  // depth is that of the record or list holding the value.
  void Value(const KwValue& v, std::u16string_view key, int depth) {
    const KW_DATA_TYPE kind = v.Kind();
    if (const char* tag = TagName(kind)) {
      INT64 n = 0;
      if (auto* b = v.Get<KwValue::BoolValue>()) n = b->v;
      if (auto* b = v.Get<BYTE>()) n = *b;
      if (auto* w = v.Get<WORD>()) n = *w;
      if (auto* d = v.Get<DWORD>()) n = *d;
      if (auto* i = v.Get<int>()) n = *i;
      if (auto* l = v.Get<INT64>()) n = *l;
      // Asks what the parser would make of the untagged number and adds the tag only if the answer
      // differs. DWORD 5 under "dwSize" prints as 5, but INT 5 under the same key prints as
      // INT(5), and BOOL 1 under "open" prints as BOOL(1).
      const bool bare = InferKind(key, ToNumber(n)) == kind;
      if (!bare) (out_ += tag) += '(';
      out_ += std::to_string(n);
      if (!bare) out_ += ')';
    } else if (auto* s = v.Get<std::u16string>()) {
      AppendQuoted(out_, *s);
    } else if (auto* bytes = v.Get<Bytes>()) {
      out_ += '<';
      for (BYTE b : bytes->data) AppendHex(out_, b, 2);
      out_ += '>';
    } else if (auto* r = v.Get<ComPtr<IKwData>>()) {
      Record(r->get(), depth + 1);
    } else if (auto* l = v.Get<ComPtr<IKwArray>>()) {
      if (*l) {
        List(l->get(), depth + 1);
      } else {
        out_ += "<null list>";
      }
    } else if (auto* g = v.Get<GUID>()) {
      out_ += GuidToString(*g);
    } else if (auto* o = v.Get<ComPtr<IUnknown>>()) {
      out_ += *o ? "<object>" : "<null object>";
    }
  }

 private:
  // Enters a record or list unless it is already being printed or too deep.
  struct Nest {
    Nest(Dumper& d, IUnknown* object, int depth, const char* tooDeep) : dumper(d) {
      // COM guarantees one IUnknown pointer per object, whichever interface is asked, so
      // identities can be compared where interface pointers cannot. If the query fails, the given
      // pointer stands in. No reference is kept in open_; the caller must hold the object while it
      // is being printed.
      ComPtr<IUnknown> identity;
      object->QueryInterface(IUnknown::iid, identity.put_void());
      IUnknown* id = identity ? identity.get() : object;
      // Only the containers on the current path are compared, so a record that appears twice side
      // by side is printed in full both times, and just a container inside itself gives <cycle>.
      // The depth test comes second, so a loop at the limit is still reported as a loop.
      for (IUnknown* open : dumper.open_) {
        if (open == id) {
          dumper.out_ += "<cycle>";
          return;
        }
      }
      if (depth > kMaxKwTextDepth) {
        dumper.out_ += tooDeep;
        return;
      }
      dumper.open_.push_back(id);
      entered = true;
    }
    ~Nest() {
      // Scopes end in reverse order, so the last entry is the one this Nest pushed. A Nest that
      // was refused pushed nothing and must not pop.
      if (entered) dumper.open_.pop_back();
    }
    Dumper& dumper;
    bool entered = false;
  };

  std::string& out_;
  std::vector<IUnknown*> open_;  // identities of the records and lists being printed
};

// ---- Parse ---------------------------------------------------------------------------------------

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Each parsing method starts at the first character of its construct and on success leaves pos_
// just past it. Methods return false after calling Fail, and the result is handed out only on
// success, so callers simply pass false upwards.
class Parser {
 public:
  explicit Parser(std::string_view text) : s_(text) {}

  bool TopRecord(ComPtr<IKwData>* out) {
    Ws();
    if (!Peek('{')) return Fail("expected '{'");
    if (!Record(1, out)) return false;
    // Only white space may follow the closing brace, so "{} {}" is an error and not a record with
    // ignored text.
    return End("record");
  }
  bool TopList(ComPtr<IKwArray>* out) {
    Ws();
    if (!Peek('[')) return Fail("expected '['");
    if (!List(1, out)) return false;
    return End("list");
  }
  bool Fail(std::string_view message) {
    // The first message is kept, along with the cursor at that moment. Code that wants to point at
    // the start of a key or value must therefore reset pos_ before it calls Fail.
    if (error_.empty()) error_ = "offset " + std::to_string(pos_) + ": " + std::string(message);
    return false;
  }
  const std::string& error() const { return error_; }

 private:
  bool End(const char* what) {
    Ws();
    if (pos_ != s_.size()) return Fail(std::string("text after the ") + what);
    return true;
  }
  void Ws() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r')) ++pos_;
  }
  bool Peek(char c) const { return pos_ < s_.size() && s_[pos_] == c; }
  bool Expect(char c) {
    if (!Peek(c)) return Fail(std::string("expected '") + c + "'");
    ++pos_;
    return true;
  }

  bool Record(int depth, ComPtr<IKwData>* out) {
    // Checked on entry, before anything is created, so deeply nested input ends in an error and
    // not in unbounded recursion. The outermost record or list has depth 1, as in Dumper.
    if (depth > kMaxKwTextDepth) return Fail("nesting deeper than " + std::to_string(kMaxKwTextDepth));
    ComPtr<IKwData> record;
    if (!Util::Data::CreateKwData(record.put())) return Fail("out of memory");
    ++pos_;  // '{'
    Ws();
    if (Peek('}')) {
      ++pos_;
      *out = record;
      return true;
    }
    for (;;) {
      Ws();
      const size_t keyAt = pos_;
      std::u16string key;
      if (!Key(&key)) return false;
      BOOL repeated = FALSE;
      // The record under construction doubles as the set of keys seen so far, so a second use of a
      // key is refused and does not overwrite the first value.
      if (SUCCEEDED(record->HasKey(key.c_str(), &repeated)) && repeated) {
        pos_ = keyAt;
        return Fail("repeated key");
      }
      Ws();
      if (!Expect(':')) return false;
      Ws();
      const size_t valueAt = pos_;
      KwValue v;
      if (!Value(depth, &key, &v)) return false;
      if (FAILED(v.WriteTo(record.get(), key.c_str()))) {
        pos_ = valueAt;
        return Fail("value cannot be stored");
      }
      Ws();
      if (Peek(',')) {
        ++pos_;
        // A comma leads straight back to reading a key, so a trailing one as in {a:1,} fails with
        // "expected a key".
        continue;
      }
      if (Peek('}')) {
        ++pos_;
        *out = record;
        return true;
      }
      return Fail("expected ',' or '}'");
    }
  }

  bool List(int depth, ComPtr<IKwArray>* out) {
    if (depth > kMaxKwTextDepth) return Fail("nesting deeper than " + std::to_string(kMaxKwTextDepth));
    ComPtr<IKwArray> list;
    if (!Util::Data::CreateKwArray(list.put())) return Fail("out of memory");
    ++pos_;  // '['
    Ws();
    if (Peek(']')) {
      ++pos_;
      *out = list;
      return true;
    }
    for (;;) {
      Ws();
      const size_t itemAt = pos_;
      KwValue v;
      if (!Value(depth, nullptr, &v)) return false;
      // The container decides which kinds it takes; the checks in Value for a null key give
      // clearer messages for several kinds before this point is reached.
      if (FAILED(v.AppendTo(list.get()))) {
        pos_ = itemAt;
        return Fail("a list item must be a DWORD, a text without U+0000, a record or an object");
      }
      Ws();
      if (Peek(',')) {
        ++pos_;
        continue;
      }
      if (Peek(']')) {
        ++pos_;
        *out = list;
        return true;
      }
      return Fail("expected ',' or ']'");
    }
  }

  bool Key(std::u16string* key) {
    if (Peek('"')) return Text(key);
    // The cast to unsigned char turns bytes of 0x80 and above into values outside the accepted
    // ranges, so a key with non-ASCII characters has to be quoted.
    const size_t start = pos_;
    while (pos_ < s_.size() && IsBareKeyChar(static_cast<unsigned char>(s_[pos_]))) ++pos_;
    if (pos_ == start) return Fail("expected a key");
    key->assign(s_.begin() + static_cast<std::ptrdiff_t>(start), s_.begin() + static_cast<std::ptrdiff_t>(pos_));
    return true;
  }

  // key is null for a list item.
  bool Value(int depth, const std::u16string* key, KwValue* out) {
    if (pos_ >= s_.size()) return Fail("expected a value");
    const char c = s_[pos_];
    if (c == '"') {
      std::u16string text;
      if (!Text(&text)) return false;
      *out = KwValue(std::move(text));
      return true;
    }
    if (c == '{') {
      // A GUID and a record both start with '{', so the GUID is tried first. Its braced form is 32
      // digits, four hyphens and two braces, 38 characters in all, and has no colon, which a
      // record that is not empty needs.
      if (s_.size() - pos_ >= 38) {
        if (auto g = GuidFromString(s_.substr(pos_, 38))) {
          if (!key) return Fail("a list cannot hold a GUID");
          pos_ += 38;
          *out = KwValue(*g);
          return true;
        }
      }
      ComPtr<IKwData> record;
      if (!Record(depth + 1, &record)) return false;
      *out = KwValue(record);
      return true;
    }
    if (c == '[') {
      if (!key) return Fail("a list cannot hold a list");
      ComPtr<IKwArray> list;
      if (!List(depth + 1, &list)) return false;
      *out = KwValue(list);
      return true;
    }
    if (c == '<') return Angle(key != nullptr, out);
    if (c == '-' || (c >= '0' && c <= '9')) {
      const size_t at = pos_;
      Number n;
      if (!ReadNumber(&n)) return false;
      // The key's prefix and the size choose the kind in a record, while a list takes nothing but
      // a DWORD: [-1] is refused although {a:-1} gives an INT.
      const KW_DATA_TYPE kind = key ? InferKind(*key, n) : (Fits(n, KW_DATA_TYPE_DWORD) ? KW_DATA_TYPE_DWORD : KW_DATA_TYPE_NONE);
      if (kind == KW_DATA_TYPE_NONE) {
        pos_ = at;
        return Fail(key ? "number does not fit its kind" : "a list number must fit a DWORD");
      }
      *out = MakeNumber(kind, n);
      return true;
    }
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return Word(key != nullptr, out);
    return Fail("expected a value");
  }

  // true, false, or a tagged number.
  bool Word(bool inRecord, KwValue* out) {
    const size_t start = pos_;
    while (pos_ < s_.size() && ((s_[pos_] >= 'a' && s_[pos_] <= 'z') || (s_[pos_] >= 'A' && s_[pos_] <= 'Z') ||
                                (s_[pos_] >= '0' && s_[pos_] <= '9')))
      ++pos_;
    // The whole run of letters and digits is taken before comparing, so "trueish" is an unknown
    // word and not true followed by stray text.
    const std::string_view word = s_.substr(start, pos_ - start);
    if (word == "true" || word == "false") {
      if (!inRecord) {
        pos_ = start;
        return Fail("a list cannot hold a BOOL");
      }
      *out = KwValue::Bool(word == "true" ? TRUE : FALSE);
      return true;
    }
    KW_DATA_TYPE kind = KW_DATA_TYPE_NONE;
    for (KW_DATA_TYPE k : {KW_DATA_TYPE_BOOL, KW_DATA_TYPE_BYTE, KW_DATA_TYPE_WORD, KW_DATA_TYPE_DWORD, KW_DATA_TYPE_INT, KW_DATA_TYPE_INT64})
      if (word == TagName(k)) kind = k;
    if (kind == KW_DATA_TYPE_NONE) {
      pos_ = start;
      return Fail("unknown word");
    }
    // An explicit tag overrides the key's prefix, so dwSize:INT(5) stays an INT. In a list just
    // the DWORD tag is left, and there it changes nothing, since a plain number already becomes a
    // DWORD.
    if (!inRecord && kind != KW_DATA_TYPE_DWORD) {
      pos_ = start;
      return Fail("a list number must be a DWORD");
    }
    Ws();
    if (!Expect('(')) return false;
    Ws();
    const size_t at = pos_;
    Number n;
    if (!ReadNumber(&n)) return false;
    if (!Fits(n, kind)) {
      pos_ = at;
      return Fail(std::string("number does not fit ") + TagName(kind));
    }
    Ws();
    if (!Expect(')')) return false;
    *out = MakeNumber(kind, n);
    return true;
  }

  // The casts keep the value only because both callers have checked it with Fits. A DWORD of
  // 4294967295 passes through INT64 as a positive number and narrows without change.
  static KwValue MakeNumber(KW_DATA_TYPE kind, const Number& n) {
    const INT64 v = ToSigned(n);
    switch (kind) {
      case KW_DATA_TYPE_BOOL: return KwValue::Bool(static_cast<BOOL>(v));
      case KW_DATA_TYPE_BYTE: return KwValue(static_cast<BYTE>(v));
      case KW_DATA_TYPE_WORD: return KwValue(static_cast<WORD>(v));
      case KW_DATA_TYPE_DWORD: return KwValue(static_cast<DWORD>(v));
      case KW_DATA_TYPE_INT: return KwValue(static_cast<int>(v));
      default: return KwValue(v);
    }
  }

  // Expects a default Number, because the sign is only ever switched on before the digits are
  // read. Hexadecimal is for numbers without a sign: -0x10 reads as 0 and stops at the x, which
  // the caller then rejects.
  bool ReadNumber(Number* n) {
    if (Peek('-')) {
      n->negative = true;
      ++pos_;
    }
    const bool hex = !n->negative && pos_ + 1 < s_.size() && s_[pos_] == '0' && (s_[pos_ + 1] == 'x' || s_[pos_ + 1] == 'X');
    if (hex) pos_ += 2;
    const size_t start = pos_;
    uint64_t m = 0;
    for (; pos_ < s_.size(); ++pos_) {
      const int d = hex ? HexValue(s_[pos_]) : (s_[pos_] >= '0' && s_[pos_] <= '9' ? s_[pos_] - '0' : -1);
      if (d < 0) break;
      const unsigned base = hex ? 16 : 10;
      // Tests before multiplying, as uint64_t would wrap silently. With m = 1844674407370955161 a
      // next digit of 5 gives exactly the maximum and passes, while 6 lowers the limit to ...160
      // and fails.
      if (m > (std::numeric_limits<uint64_t>::max() - unsigned(d)) / base) return Fail("number too large");
      m = m * base + unsigned(d);
    }
    if (pos_ == start) return Fail("expected digits");
    n->magnitude = m;
    // Makes -0 equal to 0, so it fits the unsigned kinds and becomes a DWORD when the key names no
    // kind.
    if (m == 0) n->negative = false;
    return true;
  }

  // <hex bytes>, <object> or a null value.
  bool Angle(bool inRecord, KwValue* out) {
    const size_t start = pos_;
    // The first '>' ends the form, and the text in between must match a keyword exactly or be
    // pairs of hex digits. <0aff> gives the bytes 0A and FF, and <> gives an empty byte value.
    const size_t close = s_.find('>', pos_ + 1);
    if (close == std::string_view::npos) return Fail("unterminated '<'");
    const std::string_view inside = s_.substr(pos_ + 1, close - pos_ - 1);
    if (inside == "object") {
      auto placeholder = MakeObject<CKwPlaceholderObject>();
      if (!placeholder) return Fail("out of memory");
      *out = KwValue(Object{ComPtr<IUnknown>(placeholder.get())});
    } else if (inside == "null record" || inside == "null list" || inside == "null object") {
      if (!inRecord) return Fail("a list cannot hold a null value");
      if (inside == "null record") *out = KwValue(ComPtr<IKwData>());
      if (inside == "null list") *out = KwValue(ComPtr<IKwArray>());
      if (inside == "null object") *out = KwValue(Object{});
    } else {
      if (!inRecord) return Fail("a list cannot hold bytes");
      for (size_t i = 0; i < inside.size(); ++i) {
        if (HexValue(inside[i]) < 0) {
          // Moves the cursor to the offending digit, so the error offset names that character and
          // not the opening '<'.
          pos_ = start + 1 + i;
          return Fail("expected hex digits");
        }
      }
      if (inside.size() % 2) return Fail("odd number of hex digits");
      std::vector<BYTE> bytes;
      bytes.reserve(inside.size() / 2);
      for (size_t i = 0; i < inside.size(); i += 2)
        bytes.push_back(static_cast<BYTE>(HexValue(inside[i]) * 16 + HexValue(inside[i + 1])));
      *out = KwValue(Bytes(std::move(bytes)));
    }
    pos_ = close + 1;
    return true;
  }

  bool Text(std::u16string* text) {
    ++pos_;  // '"'
    for (;;) {
      if (pos_ >= s_.size()) return Fail("unterminated text");
      const unsigned char c = static_cast<unsigned char>(s_[pos_]);
      if (c == '"') {
        ++pos_;
        return true;
      }
      // Escape appends its unit and advances the cursor itself, so the loop resumes behind the
      // escape.
      if (c == '\\') {
        if (!Escape(text)) return false;
        continue;
      }
      if (c < 0x20 || c == 0x7F) return Fail("control character in text");
      if (c < 0x80) {
        *text += static_cast<char16_t>(c);
        ++pos_;
        continue;
      }
      uint32_t cp = 0;
      if (!Utf8(&cp)) return false;
      // Code points above U+FFFF need two UTF-16 units. For U+1F600 the remainder is 0xF600: its
      // upper bits 0x3D give D83D and its lower ten bits 0x200 give DE00, the inverse of the sum
      // in AppendQuoted.
      if (cp >= 0x10000) {
        *text += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
        *text += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
      } else {
        *text += static_cast<char16_t>(cp);
      }
    }
  }

  bool Escape(std::u16string* text) {
    if (pos_ + 1 >= s_.size()) return Fail("unterminated text");
    const char e = s_[pos_ + 1];
    int digits = 0;
    switch (e) {
      case '"': *text += u'"'; break;
      case '\\': *text += u'\\'; break;
      case 'n': *text += u'\n'; break;
      case 't': *text += u'\t'; break;
      case 'r': *text += u'\r'; break;
      case 'x': digits = 2; break;
      case 'u': digits = 4; break;
      default: return Fail("unknown escape");
    }
    if (!digits) {
      pos_ += 2;
      return true;
    }
    // pos_ + 2 is at most the text size after the first check, so this subtraction cannot wrap.
    if (s_.size() - (pos_ + 2) < size_t(digits)) return Fail("short escape");
    unsigned unit = 0;
    for (int i = 0; i < digits; ++i) {
      const int d = HexValue(s_[pos_ + 2 + size_t(i)]);
      if (d < 0) return Fail("expected hex digits in escape");
      unit = unit * 16 + unsigned(d);
    }
    *text += static_cast<char16_t>(unit);
    pos_ += 2 + size_t(digits);
    return true;
  }

  // One UTF-8 sequence of two to four bytes; overlong forms, surrogates and values past U+10FFFF
  // are errors.
  bool Utf8(uint32_t* cp) {
    const unsigned char lead = static_cast<unsigned char>(s_[pos_]);
    int extra = 0;
    uint32_t v = 0;
    // The smallest code point that needs this length. C0 80 decodes to 0, below the minimum 0x80,
    // and is refused as an overlong form.
    uint32_t min = 0;
    if ((lead & 0xE0) == 0xC0) {
      extra = 1, v = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, v = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, v = lead & 0x07, min = 0x10000;
    } else {
      return Fail("invalid UTF-8");
    }
    if (s_.size() - pos_ <= size_t(extra)) return Fail("invalid UTF-8");
    for (int i = 1; i <= extra; ++i) {
      const unsigned char b = static_cast<unsigned char>(s_[pos_ + size_t(i)]);
      if ((b & 0xC0) != 0x80) return Fail("invalid UTF-8");
      v = (v << 6) | (b & 0x3F);
    }
    if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return Fail("invalid UTF-8");
    *cp = v;
    pos_ += 1 + size_t(extra);
    return true;
  }

  std::string_view s_;
  size_t pos_ = 0;
  std::string error_;
};

// Runs one parse and gives back either a value or an error, never both. Running out of memory
// while strings or vectors grow becomes an error text too; other exceptions pass through to the
// caller.
template <class T, class F>
KwParsed<T> RunParser(std::string_view text, F&& parse) {
  KwParsed<T> result;
  Parser parser(text);
  try {
    ComPtr<T> value;
    if (parse(parser, &value)) {
      result.value = value;
    } else {
      result.error = parser.error();
    }
  } catch (const std::bad_alloc&) {
    result.value = nullptr;
    result.error = "out of memory";
  }
  return result;
}

}  // namespace

std::string DumpKwData(IKwDataRead* data) {
  std::string out;
  Dumper(out).Record(data, 1);
  return out;
}

std::string DumpKwArray(IKwArrayRead* list) {
  std::string out;
  Dumper(out).List(list, 1);
  return out;
}

std::string DumpKwValue(const KwValue& value, std::u16string_view key) {
  std::string out;
  // Depth 0 puts a record or list held by the value at depth 1, the same as a top-level dump. The
  // key is not printed but decides whether a number needs its tag.
  Dumper(out).Value(value, key, 0);
  return out;
}

KwParsed<IKwData> ParseKwData(std::string_view text) {
  return RunParser<IKwData>(text, [](Parser& p, ComPtr<IKwData>* out) { return p.TopRecord(out); });
}

KwParsed<IKwArray> ParseKwArray(std::string_view text) {
  return RunParser<IKwArray>(text, [](Parser& p, ComPtr<IKwArray>* out) { return p.TopList(out); });
}

}  // namespace kw
