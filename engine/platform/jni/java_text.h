// Text across the JNI boundary. Java strings are UTF-16; JNI's *StringUTF* functions speak
// "modified UTF-8", where a character outside the BMP (an emoji) is two 3-byte surrogates and
// U+0000 is two bytes, which is not UTF-8. The library keeps real UTF-8, so strings cross as
// UTF-16 and are converted here. Malformed input (a lone surrogate from Java, invalid UTF-8 from
// us) becomes U+FFFD, never a crash or a byte sequence that is not UTF-8.
#pragma once
#include <jni.h>

#include <string>

namespace sk::jni {

std::string utf16ToUtf8(const char16_t* s, size_t n);
std::u16string utf8ToUtf16(const std::string& s);

/// UTF-8 copy of a Java string (empty for null).
std::string toString(JNIEnv* env, jstring s);
/// A new local Java string from UTF-8 text; null (exception cleared) when the VM cannot make one.
jstring newString(JNIEnv* env, const std::string& s);

}  // namespace sk::jni
