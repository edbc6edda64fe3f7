// The JNI host bridge inside a real JVM created in this process: argument and return conversion
// for every signature shape, a missing class or method, arguments that do not fit, a Java
// exception, and calls from a thread the VM has never seen.
#include "engine/core/log.h"
#include "engine/platform/jni/jni_host.h"

#include <gtest/gtest.h>
#include <jni.h>

#include <string>
#include <thread>
#include "tests/support/log_capture.h"

// The JVM handles SIGSEGV itself (null checks, safepoints) and keeps its memory for the
// process's life: the sanitizer leaves its signals alone and does not count its allocations as
// leaks (ours still are).
extern "C" const char* __asan_default_options() { return "handle_segv=0:allow_user_segv_handler=1"; }
extern "C" const char* __lsan_default_suppressions() { return "leak:libjvm.so\nleak:libjli.so\nleak:libjava.so\n"; }

namespace {

using sk::host::Value;

constexpr const char* kProbe = "org/stagekit/probe/Probe";

class JvmEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        std::string cp = std::string("-Djava.class.path=") + SK_JVM_PROBE_CLASSES;
        JavaVMOption options[] = {{const_cast<char*>(cp.c_str()), nullptr},
                                  {const_cast<char*>("-Xrs"), nullptr},
                                  {const_cast<char*>("-Xmx64m"), nullptr}};
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_1_8;
        args.nOptions = 3;
        args.options = options;
        args.ignoreUnrecognized = JNI_FALSE;
        JavaVM* vm = nullptr;
        JNIEnv* env = nullptr;
        ASSERT_EQ(JNI_CreateJavaVM(&vm, reinterpret_cast<void**>(&env), &args), JNI_OK);
        sk::jni::setVM(vm, kProbe);
    }
};
const auto* const kJvm = ::testing::AddGlobalTestEnvironment(new JvmEnvironment);



TEST(JniSignature, ParsesWellFormedSignaturesOnly) {
    struct Case { const char* sig; bool ok; std::vector<std::string> params; const char* ret; };
    const Case cases[] = {
        {"()V", true, {}, "V"},
        {"(ILjava/lang/String;Z)V", true, {"I", "Ljava/lang/String;", "Z"}, "V"},
        {"()Lcom/tovanix/bramblewick/bramblewick;", true, {}, "Lcom/tovanix/bramblewick/bramblewick;"},
        {"([I[[Ljava/lang/String;J)[B", true, {"[I", "[[Ljava/lang/String;", "J"}, "[B"},
        {"", false, {}, ""}, {"V", false, {}, ""}, {"()", false, {}, ""}, {"(V)V", false, {}, ""},
        {"(I", false, {}, ""}, {"(Ljava/lang/String)V", false, {}, ""}, {"(L;)V", false, {}, ""},
        {"()VV", false, {}, ""}, {"()[V", false, {}, ""}, {"(Q)V", false, {}, ""},
    };
    for (const auto& c : cases) {
        sk::jni::Signature s;
        ASSERT_EQ(sk::jni::parseSignature(c.sig, s), c.ok) << c.sig;
        if (!c.ok) continue;
        EXPECT_EQ(s.params, c.params) << c.sig;
        EXPECT_EQ(s.ret, c.ret) << c.sig;
    }
}

TEST(JniHost, ConvertsArgumentsAndReturnValues) {
    sk::jni::JniHost host;
    struct Case { const char* method; const char* sig; std::vector<Value> args; Value expected; };
    const Case cases[] = {
        {"add", "(II)I", {int32_t(40), int32_t(2)}, int32_t(42)},
        {"twice", "(J)J", {int64_t(1) << 40}, int64_t(1) << 41},
        {"twice", "(J)J", {int32_t(21)}, int64_t(42)},
        {"not", "(Z)Z", {true}, false},
        {"halfF", "(F)F", {3.0f}, 1.5f},
        {"halfD", "(D)D", {5.0}, 2.5},
        {"echo", "(Ljava/lang/String;)Ljava/lang/String;", {std::string("h\xc3\xa9llo")}, std::string("<h\xc3\xa9llo>")},
        {"echo", "(Ljava/lang/String;)Ljava/lang/String;", {std::monostate{}}, std::string("null")},
        {"something", "()Ljava/lang/Object;", {}, std::monostate{}},
    };
    for (const auto& c : cases) {
        auto r = host.call(kProbe, c.method, c.sig, c.args);
        EXPECT_TRUE(r.found) << c.method;
        EXPECT_EQ(r.value, c.expected) << c.method << c.sig;
    }
    EXPECT_TRUE(host.call(kProbe, "record", "(Ljava/lang/String;I)V", {std::string("x"), int32_t(3)}).found);
    EXPECT_EQ(host.call(kProbe, "last", "()Ljava/lang/String;", {}).value, Value(std::string("x#3")));
}

// Every way a request can miss is skipped with one log line, and the next request still works.
TEST(JniHost, RequestsThatCannotBeMadeAreSkipped) {
    sk::jni::JniHost host;
    struct Case { const char* cls; const char* method; const char* sig; std::vector<Value> args; const char* log; };
    const Case cases[] = {
        {"org/stagekit/probe/Absent", "m", "()V", {}, "[jni] class org/stagekit/probe/Absent not found"},
        {kProbe, "absent", "()V", {}, "[jni] static method org/stagekit/probe/Probe.absent()V not found"},
        {kProbe, "add", "(I)I", {int32_t(1)}, "[jni] static method org/stagekit/probe/Probe.add(I)I not found"},
        {kProbe, "add", "(II)I", {int32_t(1)}, "[jni] org/stagekit/probe/Probe.add(II)I takes 2 arguments, 1 given"},
        {kProbe, "add", "(II)I", {int32_t(1), std::string("2")}, "[jni] argument 2 of org/stagekit/probe/Probe.add does not fit I"},
        {kProbe, "echo", "(Ljava/lang/String;)Ljava/lang/String;", {int32_t(1)},
         "[jni] argument 1 of org/stagekit/probe/Probe.echo does not fit Ljava/lang/String;"},
        {kProbe, "add", "(II", {}, "[jni] bad signature (II for org/stagekit/probe/Probe.add"},
    };
    for (const auto& c : cases) {
        LogCapture log;
        auto r = host.call(c.cls, c.method, c.sig, c.args);
        EXPECT_FALSE(r.found) << c.log;
        EXPECT_EQ(log.lines, std::vector<std::string>{c.log});
    }
    EXPECT_EQ(host.call(kProbe, "add", "(II)I", {int32_t(1), int32_t(2)}).value, Value(int32_t(3)));
}

TEST(JniHost, JavaExceptionIsClearedAndLogged) {
    sk::jni::JniHost host;
    for (const char* sig : {"()V", "()I"}) {
        LogCapture log;
        auto r = host.call(kProbe, std::string(sig) == "()V" ? "fail" : "failInt", sig, {});
        EXPECT_TRUE(r.found);
        EXPECT_EQ(r.value, Value(std::monostate{}));
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].find("threw an exception"), std::string::npos);
    }
    EXPECT_EQ(host.call(kProbe, "add", "(II)I", {int32_t(2), int32_t(2)}).value, Value(int32_t(4)));
}

// A thread the VM did not start is attached on first use and detached when it ends; the
// application's classes are still found from it.
TEST(JniHost, WorksFromAThreadTheVmHasNotSeen) {
    sk::jni::JniHost host;
    for (int round = 0; round < 3; ++round) {
        Value got;
        std::thread t([&] { got = host.call(kProbe, "add", "(II)I", {int32_t(round), int32_t(10)}).value; });
        t.join();
        EXPECT_EQ(got, Value(int32_t(round + 10)));
    }
}

// Strings cross as real UTF-8 on our side and real UTF-16 on Java's: an emoji is one code point
// there and four bytes here, both ways; what is not well formed on either side becomes U+FFFD.
TEST(JniText, TextCrossesAsUtf8BothWays) {
    sk::jni::JniHost host;
    const std::string panda = "panda \xF0\x9F\x90\xBC";
    EXPECT_EQ(host.call(kProbe, "panda", "()Ljava/lang/String;", {}).value, Value(panda));
    EXPECT_EQ(host.call(kProbe, "codePoints", "(Ljava/lang/String;)I", {panda}).value, Value(int32_t(7)));
    EXPECT_EQ(host.call(kProbe, "echo", "(Ljava/lang/String;)Ljava/lang/String;", {panda}).value,
              Value("<" + panda + ">"));
    EXPECT_EQ(host.call(kProbe, "loneSurrogate", "()Ljava/lang/String;", {}).value, Value(std::string("a\xEF\xBF\xBD" "b")));
    EXPECT_EQ(host.call(kProbe, "withNul", "()Ljava/lang/String;", {}).value, Value(std::string("a\0b", 3)));
    // Bytes that are not UTF-8 reach Java as one replacement character each.
    EXPECT_EQ(host.call(kProbe, "codePoints", "(Ljava/lang/String;)I", {std::string("a\xFF\xC0z")}).value,
              Value(int32_t(4)));
}

TEST(JniText, Utf8ToUtf16Cases) {
    struct Case { std::string utf8; std::u16string utf16; };
    const Case cases[] = {
        {"", u""},
        {"h\xC3\xA9", u"h\u00E9"},
        {"\xE2\x82\xAC", u"\u20AC"},
        {"\xF0\x9F\x90\xBC", u"\U0001F43C"},
        {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        {"\xC0\xAF", u"\uFFFD\uFFFD"},         // overlong '/'
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // an encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
        {"\xF0\x9F\x90", u"\uFFFD\uFFFD\uFFFD"},  // cut short
        {"a\x80" "b", u"a\uFFFDb"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sk::jni::utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
        std::u16string back = sk::jni::utf8ToUtf16(c.utf8);
        std::string again = sk::jni::utf16ToUtf8(back.data(), back.size());
        EXPECT_EQ(sk::jni::utf8ToUtf16(again), back) << "not stable: " << c.utf8;
    }
    const char16_t lone[] = {u'x', 0xDC00, 0xD800};
    EXPECT_EQ(sk::jni::utf16ToUtf8(lone, 3), "x\xEF\xBF\xBD\xEF\xBF\xBD");
}

}  // namespace

