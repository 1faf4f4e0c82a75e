// The addresses every road of the module is fed (an open, a navigate, a download start, a cookie):
// what outside input may give, and what the address rule makes of each.
#pragma once

#include <string>
#include <vector>

#include "kw/plinth/TextConvert.h"

struct AddressCase {
  const char* name;
  std::u16string address;
  bool web;                // passes the rule: opened, navigated or fetched as it is
  std::u16string picture;  // a pushed picture source: what is fetched ("" for nothing)
};

inline const std::vector<AddressCase>& HostileAddresses() {
  static const std::vector<AddressCase> cases = {
      {"a local file", u"file:///etc/passwd", false, u""},
      {"a local file without slashes", u"file:/etc/passwd", false, u""},
      {"a script", u"javascript:alert(document.cookie)", false, u""},
      {"inline data", u"data:text/html,<script>alert(1)</script>", false, u""},
      {"mail", u"mailto:x@y.example", false, u""},
      {"ftp", u"ftp://files.example/a.png", false, u""},
      {"relative", u"pics/a.png", false, u"http://pics/a.png"},
      {"root-relative", u"/etc/passwd", false, u""},
      {"scheme-relative", u"//evil.example/a.png", false, u""},
      {"http: without slashes", u"http:evil.example/a.png", false, u""},
      {"a lone http://", u"http://", false, u""},
      {"upper case https", u"HTTPS://Pics.Example/a.png", true, u"HTTPS://Pics.Example/a.png"},
      {"user information before another host", u"http://qun.tessel.invalid@evil.example/a.png", true,
       u"http://qun.tessel.invalid@evil.example/a.png"},
      {"a plain web address", u"http://pics.example/a.png", true, u"http://pics.example/a.png"},
  };
  return cases;
}

// An address as UTF-8 text fit for an XML attribute or element of a test document.
inline std::string XmlEscapedAddress(const std::u16string& text) {
  std::string out;
  for (char c : Util::Convert::WSToUtf8(text)) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '"') out += "&quot;";
    else out += c;
  }
  return out;
}
