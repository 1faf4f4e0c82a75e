// Known secrets (the sign key, the client key). Every journal line passes through MaskSecrets, so
// that what the stand-in records of the outside world never shows them. Log lines are not masked
// here: the module masks its own.
#pragma once

#include <string>
#include <string_view>

namespace kw {

void RegisterSecret(std::u16string_view secret);
void RegisterSecret(std::string_view secretUtf8);
void ClearSecrets();
// Replaces every registered secret, and the value of any "clientkey=", "KEY=" or "key=" query item, by "***".
std::string MaskSecrets(std::string_view utf8);
void MaskSecretsInPlace(std::string& utf8);
std::u16string MaskSecrets(std::u16string_view text);
// The same in place: the text is left as it is, without a copy, when nothing in it is masked.
void MaskSecretsInPlace(std::u16string& text);

}  // namespace kw
