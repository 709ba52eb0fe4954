// Percent-encoding of keywords, and the window events handled while it runs.
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QMetaObject>

#include <functional>
#include <memory>
#include <string>

#include "web/percent_encoding.h"

namespace {

struct EncodeCase {
    const char* name;
    Text text;
    // When true, the bytes ",", "-", ".", "/", the digits and the ASCII letters pass through and
    // all others become %XX. PlainSetBounds checks each edge: "+" (0x2B) becomes %2B while ","
    // (0x2C) stays, ":" just past "9" becomes %3A, and "@", "[", "`" and "{" next to the letters
    // are encoded.
    bool keepPlain;
    Text gbkEncoded;   // UrlEncode with utf8 off
    Text utf8Encoded;  // UrlEncodeUtf8, and UrlEncode with utf8 on
};

class PercentEncoding : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(PercentEncoding, EncodesEveryByteButThePlainOnes) {
    const EncodeCase& c = GetParam();
    EXPECT_EQ(UrlEncode(c.text, c.keepPlain), c.gbkEncoded);
    EXPECT_EQ(UrlEncode(c.text, c.keepPlain, true), c.utf8Encoded);
    EXPECT_EQ(UrlEncodeUtf8(c.text, c.keepPlain), c.utf8Encoded);
}

// "中" tells the two code pages apart: two bytes D6 D0 in the output with utf8 off, three bytes E4
// B8 AD with it on. So each case checks both modes, and UrlEncodeUtf8 has to agree with UrlEncode
// in utf8 mode.
INSTANTIATE_TEST_SUITE_P(
    Encode, PercentEncoding,
    ::testing::Values(EncodeCase{"Empty", "", false, "", ""},
                      EncodeCase{"LettersEncodedByDefault", "abc", false, "%61%62%63", "%61%62%63"},
                      EncodeCase{"KeepPlain", "a,b/c-1.2", true, "a,b/c-1.2", "a,b/c-1.2"},
                      EncodeCase{"UnderscoreTildeAndBlankAreNotPlain", "_~ ", true, "%5F%7E%20",
                                 "%5F%7E%20"},
                      EncodeCase{"PlainSetBounds", "+,9:@AZ[`az{", true, "%2B,9%3A%40AZ%5B%60az%7B",
                                 "%2B,9%3A%40AZ%5B%60az%7B"},
                      EncodeCase{"TabHasALeadingZero", "\t", false, "%09", "%09"},
                      EncodeCase{"LowBytes", "\x01\x0F\x10", false, "%01%0F%10", "%01%0F%10"},
                      EncodeCase{"ChineseCharacter", "中", false, "%D6%D0", "%E4%B8%AD"},
                      EncodeCase{"ChineseNextToPlainBytes", "中a", true, "%D6%D0a", "%E4%B8%ADa"},
                      EncodeCase{"WaybillNumbersKeepNoComma", "123,45", false, "%31%32%33%2C%34%35",
                                 "%31%32%33%2C%34%35"}),
    [](const auto& info) { return std::string(info.param.name); });

// Counts the turns of the event queue: each turn runs one queued call, which queues the next,
// so a turn is counted once every time the pending events are handled.
class QueueTurns {
public:
    // The state sits behind a shared_ptr because each queued lambda holds its own copy. The
    // QueueTurns object can go away while a call is still queued, and that call must still find
    // the stopped flag.
    explicit QueueTurns(std::function<void(int)> onTurn = {}) : m_state(std::make_shared<State>()) {
        m_state->onTurn = std::move(onTurn);
        Queue(m_state);
    }
    // Setting stopped makes the pending call return without counting or queueing another, which
    // ends the chain when the test's scope closes.
    ~QueueTurns() { m_state->stopped = true; }

    int count() const { return m_state->turns; }

private:
    struct State {
        int turns = 0;
        bool stopped = false;
        std::function<void(int)> onTurn;
    };

    // Posted with Qt::QueuedConnection, the lambda runs only when pending events are handled, not
    // inside invokeMethod. A nonzero count therefore shows that the code under test handed control
    // to the event queue.
    static void Queue(const std::shared_ptr<State>& state) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [state] {
                if (state->stopped) return;
                ++state->turns;
                if (state->onTurn) state->onTurn(state->turns);
                Queue(state);
            },
            Qt::QueuedConnection);
    }

    std::shared_ptr<State> m_state;
};

struct Encoder {
    const char* name;
    std::function<Text(const Text&)> encode;
};

const Encoder kEncoders[] = {
    {"UrlEncodeUtf8", [](const Text& text) { return UrlEncodeUtf8(text); }},
    {"UrlEncode", [](const Text& text) { return UrlEncode(text); }},
    {"UrlEncode utf8", [](const Text& text) { return UrlEncode(text, false, true); }},
};

TEST(PercentEncodingEvents, HandledOnceForEveryByte) {
    for (const Encoder& encoder : kEncoders) {
        const QueueTurns turns;
        const Text encoded = encoder.encode("ab中,9");
        // The default encoders write letters as %XX too (see the last test), so every byte takes
        // three characters and the size over three is the byte count. "ab中,9" gives 6 bytes with
        // utf8 off and 7 with it on, and at least that many turns must have run.
        const int bytes = static_cast<int>(encoded.size()) / 3;
        EXPECT_GE(turns.count(), bytes) << encoder.name;
    }
}

TEST(PercentEncodingEvents, NoneForTheEmptyText) {
    for (const Encoder& encoder : kEncoders) {
        const QueueTurns turns;
        EXPECT_EQ(encoder.encode(""), "");
        // Encoding the empty text handles no events, and the test runs no event loop of its own,
        // so even the call queued by the constructor stays pending.
        EXPECT_EQ(turns.count(), 0) << encoder.name;
    }
}

// A handler that runs mid-encoding may change the caller's keyword; the encoding under way
// goes on with the text it was given.
TEST(PercentEncodingEvents, AHandlerChangingTheKeywordDoesNotReachTheEncoding) {
    for (const Encoder& encoder : kEncoders) {
        Text keyword = "abc";
        // The handler swaps in 1000 "z" bytes on the first turn. If the encoder re-read the
        // caller's text after that, %7A runs would follow or replace the expected %61%62%63.
        const QueueTurns turns([&keyword](int) { keyword = Text(1000, 'z'); });
        EXPECT_EQ(encoder.encode(keyword), "%61%62%63") << encoder.name;
    }
}

}  // namespace
