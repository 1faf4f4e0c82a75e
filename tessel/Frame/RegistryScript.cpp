/*
 * Turns registration text into a flat list of operations and plays such a list against the
 * registry hive. Compiling is a parser with one token of lookahead: Next reads a token, Body emits
 * operations and calls itself for each nested block. Running has two phases: TreeBuilder checks
 * the list and makes a tree of Node values with the replacements already substituted, then Write
 * or Remove walks that tree from each root's children. Syntax and structure errors go through Fail
 * and so carry REG_E_BADSCRIPT, while registry errors keep their own code.
 */
#include "Frame/RegistryScript.h"

#include <optional>

#include "Frame/Result.h"
#include "kw/com/Registry.h"
#include "kw/plinth/TextConvert.h"

namespace {

char16_t Fold(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c; }

bool SameNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

bool IsHkcr(std::u16string_view name) { return SameNoCase(name, u"HKCR") || SameNoCase(name, u"HKEY_CLASSES_ROOT"); }

HRESULT Fail(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return REG_E_BADSCRIPT;
}

std::string Utf8(std::u16string_view s) { return Util::Convert::WSToUtf8(s); }

// ---- running ----------------------------------------------------------------------------------

enum class Mark { None, NoRemove, ForceRemove };

// An absent defaultValue leaves the key's default value alone, whereas an empty one writes an
// empty string, hence the optional.
struct Node {
  Mark mark = Mark::None;
  std::u16string name;
  std::optional<std::u16string> defaultValue;
  std::vector<std::pair<std::u16string, std::u16string>> values;
  std::vector<Node> children;
};

// Keeps references to the script's tables and the replacements, so both must outlive it. The
// cursor i_ is never rewound, so one builder serves one Build.
class TreeBuilder {
 public:
  TreeBuilder(const CRegistryScript& script, const CRegistryScript::Replacements& repl, std::string* error)
      : ops_(script.Ops()), strings_(script.Strings()), repl_(repl), error_(error) {}

  HRESULT Build(std::vector<Node>* roots) {
    using Op = CRegistryScript::Op;
    while (i_ < ops_.size()) {
      const auto& in = ops_[i_++];
      if (in.op != Op::Root) return Fail(error_, "a script holds root keys at its top level");
      std::u16string rootName;
      RETURN_IF_FAILED(Text(in.name, &rootName));
      if (!IsHkcr(rootName)) return Fail(error_, "unsupported root key " + Utf8(rootName) + " (only HKCR)");
      if (i_ >= ops_.size() || ops_[i_].op != Op::Open) return Fail(error_, "a root key opens a block");
      ++i_;
      Node root;
      RETURN_IF_FAILED(Block(&root, /*isRoot=*/true));
      roots->push_back(std::move(root));
    }
    return S_OK;
  }

 private:
  HRESULT Block(Node* parent, bool isRoot) {
    using Op = CRegistryScript::Op;
    Mark mark = Mark::None;
    while (i_ < ops_.size()) {
      const auto& in = ops_[i_++];
      switch (in.op) {
        case Op::Close:
          if (mark != Mark::None) return Fail(error_, "a mark is followed by a key");
          return S_OK;
        case Op::NoRemove:
        case Op::ForceRemove:
          if (mark != Mark::None) return Fail(error_, "a key carries one mark");
          mark = in.op == Op::NoRemove ? Mark::NoRemove : Mark::ForceRemove;
          break;
        case Op::Key: {
          Node child;
          // Taking the mark clears it, so it covers this key alone and not the siblings that
          // follow.
          child.mark = std::exchange(mark, Mark::None);
          RETURN_IF_FAILED(Text(in.name, &child.name));
          // Tested after substitution: one node is one level of the path, so a backslash brought
          // in by a replacement is refused just like one in the script.
          if (child.name.empty() || child.name.find(u'\\') != std::u16string::npos)
            return Fail(error_, "bad key name '" + Utf8(child.name) + "'");
          if (in.value != CRegistryScript::kNoString) {
            child.defaultValue.emplace();
            RETURN_IF_FAILED(Text(in.value, &*child.defaultValue));
          }
          if (i_ < ops_.size() && ops_[i_].op == Op::Open) {
            ++i_;
            RETURN_IF_FAILED(Block(&child, false));
          }
          parent->children.push_back(std::move(child));
          break;
        }
        case Op::NamedValue: {
          if (mark != Mark::None) return Fail(error_, "a mark is followed by a key");
          // Run visits only the children of a root, so a value stored on the root node would be
          // lost without notice.
          if (isRoot) return Fail(error_, "a named value belongs to a key, not to the root");
          std::u16string name, value;
          RETURN_IF_FAILED(Text(in.name, &name));
          RETURN_IF_FAILED(Text(in.value, &value));
          if (name.empty()) return Fail(error_, "a named value has a name");
          parent->values.emplace_back(std::move(name), std::move(value));
          break;
        }
        case Op::Root:
          return Fail(error_, "a root key inside a block");
        case Op::Open:
          return Fail(error_, "a block opens after a key");
      }
    }
    return Fail(error_, "a block is not closed");
  }

  // The string at index with its replacements made.
  HRESULT Text(uint16_t index, std::u16string* out) {
    // An operation emitted without a name carries kNoString, 65535, and fails here for a table of
    // up to 65,535 strings.
    if (index >= strings_.size()) return Fail(error_, "string index out of range");
    const std::u16string& s = strings_[index];
    out->clear();
    for (size_t p = 0; p < s.size(); ++p) {
      if (s[p] != u'%') {
        out->push_back(s[p]);
        continue;
      }
      // For "%APPID%" at p = 0 the closing sign is at 6, the name is the 5 characters between, and
      // p = 6 lets the loop resume after it. For "%%" the name is empty and one sign is written.
      const size_t end = s.find(u'%', p + 1);
      if (end == std::u16string::npos) return Fail(error_, "unterminated replacement in '" + Utf8(s) + "'");
      const std::u16string_view name(s.data() + p + 1, end - p - 1);
      if (name.empty()) {
        out->push_back(u'%');
      } else {
        const std::u16string* found = nullptr;
        // There is no break, so the last entry of a repeated name wins. The inserted text is not
        // scanned again, so a percent sign in a module path stays as it is.
        for (const auto& [n, v] : repl_)
          if (SameNoCase(n, name)) found = &v;
        if (!found) return Fail(error_, "unknown replacement %" + Utf8(name) + "%");
        *out += *found;
      }
      p = end;
    }
    return S_OK;
  }

  const std::vector<CRegistryScript::Instr>& ops_;
  const std::vector<std::u16string>& strings_;
  const CRegistryScript::Replacements& repl_;
  std::string* error_;
  size_t i_ = 0;
};

std::u16string Join(const std::u16string& parent, const std::u16string& name) {
  return parent.empty() ? name : parent + u'\\' + name;
}

// The key is created before its values and children, parents first. The first failure ends the
// walk and leaves what was written so far in place.
HRESULT Write(const Node& n, const std::u16string& parent) {
  const std::u16string path = Join(parent, n.name);
  if (n.mark == Mark::ForceRemove && kw::Registry::KeyExists(path)) RETURN_IF_FAILED(kw::Registry::DeleteTree(path));
  RETURN_IF_FAILED(kw::Registry::CreateKey(path));
  if (n.defaultValue) RETURN_IF_FAILED(kw::Registry::SetValue(path, u"", *n.defaultValue));
  for (const auto& [name, value] : n.values) RETURN_IF_FAILED(kw::Registry::SetValue(path, name, value));
  for (const auto& c : n.children) RETURN_IF_FAILED(Write(c, path));
  return S_OK;
}

// Children go before the key itself, so the subkey test at the end sees what is left after the
// script's own removals. A missing key counts as done, which lets a removal be repeated.
HRESULT Remove(const Node& n, const std::u16string& parent) {
  const std::u16string path = Join(parent, n.name);
  if (!kw::Registry::KeyExists(path)) return S_OK;
  if (n.mark == Mark::ForceRemove) return kw::Registry::DeleteTree(path);
  for (const auto& c : n.children) RETURN_IF_FAILED(Remove(c, path));
  // Only the named values are deleted; the default value of a key that stays is left as it was.
  for (const auto& [name, value] : n.values)
    if (kw::Registry::ValueExists(path, name)) RETURN_IF_FAILED(kw::Registry::DeleteValue(path, name));
  if (n.mark == Mark::NoRemove) return S_OK;
  if (kw::Registry::EnumSubKeys(path).empty()) return kw::Registry::DeleteKey(path);
  return S_OK;
}

// ---- compiling --------------------------------------------------------------------------------

struct Token {
  enum Kind { Word, Quoted, LBrace, RBrace, Equals, End } kind = End;
  std::u16string text;
  int line = 0;
};

// Body and StringValue start with tok_ on their opening sign and leave it on the first token after
// their part; called from any other position they would skip a token unread.
class Compiler {
 public:
  Compiler(std::u16string_view text, CRegistryScript* out, std::string* error)
      : text_(text), out_(out), error_(error) {}

  HRESULT Run() {
    RETURN_IF_FAILED(Next());
    while (tok_.kind != Token::End) {
      if (tok_.kind != Token::Word && tok_.kind != Token::Quoted) return Error("expected a root key");
      if (!IsHkcr(tok_.text)) return Error("unsupported root key " + Utf8(tok_.text) + " (only HKCR)");
      out_->Emit(CRegistryScript::Op::Root, out_->AddString(tok_.text));
      RETURN_IF_FAILED(Next());
      if (tok_.kind != Token::LBrace) return Error("expected '{' after the root key");
      RETURN_IF_FAILED(Body());
    }
    return S_OK;
  }

 private:
  // At '{': emits the block up to and including its '}'.
  HRESULT Body() {
    using Op = CRegistryScript::Op;
    out_->Emit(Op::Open);
    RETURN_IF_FAILED(Next());
    while (tok_.kind != Token::RBrace) {
      if (tok_.kind == Token::End) return Error("missing '}'");
      if (tok_.kind != Token::Word && tok_.kind != Token::Quoted) return Error("expected a key name");
      // Only a bare word is a keyword, so a key that is really called val is written 'val'.
      if (tok_.kind == Token::Word && SameNoCase(tok_.text, u"val")) {
        RETURN_IF_FAILED(Next());
        if (tok_.kind != Token::Word && tok_.kind != Token::Quoted) return Error("expected a value name after val");
        const uint16_t name = out_->AddString(tok_.text);
        RETURN_IF_FAILED(Next());
        if (tok_.kind != Token::Equals) return Error("expected '=' after the value name");
        uint16_t value = 0;
        RETURN_IF_FAILED(StringValue(&value));
        out_->Emit(Op::NamedValue, name, value);
        continue;
      }
      // The mark is emitted ahead of its key, the order TreeBuilder expects. A single mark is read
      // here: in "NoRemove ForceRemove" the second word becomes the key's name.
      if (tok_.kind == Token::Word && SameNoCase(tok_.text, u"NoRemove")) {
        out_->Emit(Op::NoRemove);
        RETURN_IF_FAILED(Next());
      } else if (tok_.kind == Token::Word && SameNoCase(tok_.text, u"ForceRemove")) {
        out_->Emit(Op::ForceRemove);
        RETURN_IF_FAILED(Next());
      }
      if (tok_.kind != Token::Word && tok_.kind != Token::Quoted) return Error("expected a key name");
      const uint16_t name = out_->AddString(tok_.text);
      RETURN_IF_FAILED(Next());
      uint16_t value = CRegistryScript::kNoString;
      if (tok_.kind == Token::Equals) RETURN_IF_FAILED(StringValue(&value));
      out_->Emit(Op::Key, name, value);
      if (tok_.kind == Token::LBrace) RETURN_IF_FAILED(Body());
    }
    out_->Emit(Op::Close);
    return Next();
  }

  // After '=': "s" and the text; leaves the token after it current.
  HRESULT StringValue(uint16_t* index) {
    RETURN_IF_FAILED(Next());
    if (tok_.kind != Token::Word || !SameNoCase(tok_.text, u"s"))
      return Error("only string values (s) are supported");
    RETURN_IF_FAILED(Next());
    if (tok_.kind != Token::Word && tok_.kind != Token::Quoted) return Error("expected the value's text");
    *index = out_->AddString(tok_.text);
    return Next();
  }

  HRESULT Next() {
    while (pos_ < text_.size()) {
      const char16_t c = text_[pos_];
      if (c == u'\n') ++line_;
      if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n') break;
      ++pos_;
    }
    tok_ = Token{};
    tok_.line = line_;
    // The fresh token has kind End, so the end of the text is a token and not a failure, and
    // further calls repeat it.
    if (pos_ >= text_.size()) return S_OK;
    const char16_t c = text_[pos_];
    if (c == u'{' || c == u'}' || c == u'=') {
      tok_.kind = c == u'{' ? Token::LBrace : c == u'}' ? Token::RBrace : Token::Equals;
      ++pos_;
      return S_OK;
    }
    if (c == u'\'') {
      tok_.kind = Token::Quoted;
      ++pos_;
      while (true) {
        if (pos_ >= text_.size()) return Error("unterminated quoted text");
        const char16_t q = text_[pos_++];
        if (q == u'\n') ++line_;
        if (q == u'\'') {
          // A doubled quote stands for one: 'it''s' gives it's, and the text goes on. A single
          // quote ends the token, so '' alone gives empty text.
          if (pos_ < text_.size() && text_[pos_] == u'\'') {
            tok_.text.push_back(u'\'');
            ++pos_;
            continue;
          }
          return S_OK;
        }
        tok_.text.push_back(q);
      }
    }
    tok_.kind = Token::Word;
    while (pos_ < text_.size()) {
      const char16_t w = text_[pos_];
      if (w == u' ' || w == u'\t' || w == u'\r' || w == u'\n' || w == u'{' || w == u'}' || w == u'=' || w == u'\'')
        break;
      tok_.text.push_back(w);
      ++pos_;
    }
    return S_OK;
  }

  HRESULT Error(const std::string& message) { return Fail(error_, "line " + std::to_string(tok_.line) + ": " + message); }

  std::u16string_view text_;
  CRegistryScript* out_;
  std::string* error_;
  size_t pos_ = 0;
  int line_ = 1;
  Token tok_;
};

}  // namespace

// The search compares exactly, so spellings that differ in case get separate entries. An index
// keeps its meaning because strings are only ever appended.
uint16_t CRegistryScript::AddString(std::u16string_view text) {
  for (size_t i = 0; i < strings_.size(); ++i)
    if (strings_[i] == text) return static_cast<uint16_t>(i);
  strings_.emplace_back(text);
  return static_cast<uint16_t>(strings_.size() - 1);
}

void CRegistryScript::Emit(Op op, uint16_t name, uint16_t value) { ops_.push_back(Instr{op, name, value}); }

HRESULT CRegistryScript::Compile(std::string_view text, CRegistryScript* out, std::string* error) {
  if (!out) return E_POINTER;
  // Compiled into a local script, so a failure leaves *out as it was.
  CRegistryScript script;
  // The parser holds only a view of this text, so wide must live until Run returns.
  const CKwStringW wide = Util::Convert::Utf8ToWS(text);
  RETURN_IF_FAILED(Compiler(wide.View(), &script, error).Run());
  // Index 65535 is kNoString and indexes are 16 bits wide, so a compiled script may hold up to
  // 65,534 strings; a larger one is dropped here before its indexes are used.
  if (script.strings_.size() >= kNoString) return Fail(error, "too many strings");
  *out = std::move(script);
  return S_OK;
}

HRESULT CRegistryScript::Run(const Replacements& replacements, bool bRegister, std::string* error) const {
  std::vector<Node> roots;
  // The tree is complete before the first registry call. Its keys are then passed with an empty
  // parent, so paths start below the root and never contain its name.
  RETURN_IF_FAILED(TreeBuilder(*this, replacements, error).Build(&roots));
  for (const auto& root : roots)
    for (const auto& key : root.children) RETURN_IF_FAILED(bRegister ? Write(key, u"") : Remove(key, u""));
  return S_OK;
}
