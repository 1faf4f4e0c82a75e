// JsonRecogniser: the JSON grammar (RFC 8259) checked over a whole text before jsoncpp reads it.
// jsoncpp takes numbers such as "01", "2." and "+1" and raw control characters in strings, and
// recurses once per nesting level; the check refuses the first and runs without recursion.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

class JsonRecogniser {
 public:
  enum class Result { Json, NotJson, TooDeep };

  // maxDepth: the most containers open at once.
  JsonRecogniser(std::string_view text, size_t maxDepth) : m_s(text), m_maxDepth(maxDepth) {}

  // The numbers a double cannot hold ("1e400", "-1e400", "1e-400"): jsoncpp refuses the whole text
  // for one of them, while by the reading rules such a number reads as 0.
  const std::vector<std::pair<size_t, size_t>>& OutOfRange() const { return m_outOfRange; }

  // Whether the whole text is one JSON value (blanks around it allowed).
  Result Check() {
    std::vector<char> stack;  // '[' or '{' of every open container
    SkipBlanks();
    for (;;) {
      // A value is expected here.
      if (m_i >= m_s.size()) return Result::NotJson;
      const char c = m_s[m_i];
      if (c == '[' || c == '{') {
        if (stack.size() >= m_maxDepth) return Result::TooDeep;
        stack.push_back(c);
        ++m_i;
        SkipBlanks();
        if (c == '{') {
          if (Peek() == '}') {
            ++m_i;
            stack.pop_back();
          } else if (!Key()) {
            return Result::NotJson;
          } else {
            continue;
          }
        } else if (Peek() == ']') {
          ++m_i;
          stack.pop_back();
        } else {
          continue;
        }
      } else if (!Scalar()) {
        return Result::NotJson;
      }
      // After a value: close containers or go on to the next member.
      for (;;) {
        SkipBlanks();
        if (stack.empty()) return m_i == m_s.size() ? Result::Json : Result::NotJson;
        const char open = stack.back();
        const char n = Peek();
        if (n == ',') {
          ++m_i;
          SkipBlanks();
          if (open == '{' && !Key()) return Result::NotJson;
          break;
        }
        if ((open == '[' && n == ']') || (open == '{' && n == '}')) {
          ++m_i;
          stack.pop_back();
          continue;
        }
        return Result::NotJson;
      }
    }
  }

 private:
  char Peek() const { return m_i < m_s.size() ? m_s[m_i] : '\0'; }
  void SkipBlanks() {
    while (m_i < m_s.size() && (m_s[m_i] == ' ' || m_s[m_i] == '\t' || m_s[m_i] == '\n' || m_s[m_i] == '\r')) ++m_i;
  }
  // A member name and its colon; leaves the position at the value.
  bool Key() {
    if (Peek() != '"' || !String()) return false;
    SkipBlanks();
    if (Peek() != ':') return false;
    ++m_i;
    SkipBlanks();
    return true;
  }
  bool Literal(std::string_view word) {
    if (m_s.substr(m_i, word.size()) != word) return false;
    m_i += word.size();
    return true;
  }
  bool Scalar() {
    switch (Peek()) {
      case '"': return String();
      case 't': return Literal("true");
      case 'f': return Literal("false");
      case 'n': return Literal("null");
      default: return Number();
    }
  }
  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
  static bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
  bool Digits() {
    if (!IsDigit(Peek())) return false;
    while (IsDigit(Peek())) ++m_i;
    return true;
  }
  bool Number() {
    const size_t start = m_i;
    bool exponent = false;
    if (Peek() == '-') ++m_i;
    if (Peek() == '0') {
      ++m_i;
    } else if (!Digits()) {
      return false;
    }
    if (Peek() == '.') {
      ++m_i;
      if (!Digits()) return false;
    }
    if (Peek() == 'e' || Peek() == 'E') {
      exponent = true;
      ++m_i;
      if (Peek() == '+' || Peek() == '-') ++m_i;
      if (!Digits()) return false;
    }
    // Only an exponent or a very long literal can leave a double's range.
    if (exponent || m_i - start > 300) {
      const std::string literal(m_s.substr(start, m_i - start));
      errno = 0;
      const double value = std::strtod(literal.c_str(), nullptr);
      if (errno == ERANGE || std::isinf(value)) m_outOfRange.emplace_back(start, m_i - start);
    }
    return true;
  }
  bool String() {
    ++m_i;  // the opening quote
    while (m_i < m_s.size()) {
      const unsigned char c = static_cast<unsigned char>(m_s[m_i++]);
      if (c == '"') return true;
      if (c < 0x20) return false;
      if (c != '\\') continue;
      if (m_i >= m_s.size()) return false;
      const char e = m_s[m_i++];
      if (e == 'u') {
        for (int k = 0; k < 4; ++k)
          if (m_i >= m_s.size() || !IsHex(m_s[m_i++])) return false;
      } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
        return false;
      }
    }
    return false;
  }

  std::string_view m_s;
  size_t m_maxDepth;
  size_t m_i = 0;
  std::vector<std::pair<size_t, size_t>> m_outOfRange;  // start and length of each such number
};
