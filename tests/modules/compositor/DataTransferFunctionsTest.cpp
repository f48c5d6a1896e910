/*
 * Checks how drag data, drop targets and clipboard text pass between scripts and native code.
 * Malformed arguments throw at the call and are compared through describe, while well-formed
 * requests that cannot be served reject their promise and are compared through settle. Where the
 * parsed result matters, the reading functions are called directly on values evaluated in the
 * fixture's runtime. Drag events travel the other way: the registered callback queues them, and
 * deliverEvents brings them to the script's heard array.
 */
#include "CompositorScriptFixture.h"
#include "compositor/CallbackTables.h"
#include "modules/compositor/ClipboardText.h"
#include "modules/compositor/ScriptDragData.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

namespace {

using Case = std::pair<const char*, const char*>;

// One text covers a value of the wrong type, an empty MIME type and data over either limit.
constexpr const char* badValue = "throws InternalError: Drag values must be Uint8Array with at "
                                 "most 16 MiB per MIME type and 64 MiB total";
// The same text is expected for a window that exists and for one that does not.
constexpr const char* noPress = "rejected:Cannot start drag: an active pointer or touch press and "
                                "a Wayland data device are required";

class DataTransferFunctionsTest : public TeskTest::CompositorScriptFixture {
protected:
    // The base constructor has already made Event a global, so the listener can be added here;
    // heard then collects the drag events in the order of their delivery.
    DataTransferFunctionsTest() {
        eval("globalThis.MiB = 1024 * 1024; globalThis.bytes = (n) => new Uint8Array(n);"
             "globalThis.heard = []; Event.on('dragEvent', (event) => heard.push(event));");
    }

    // A script exception becomes a test failure with its text and an empty result, so the calling
    // test can go on. Callers should therefore check the payload's size or use at() before they
    // read an entry.
    Module::ScriptDrag readDrag(const std::string& options) {
        try {
            // The temporary value lives until the end of the full expression, so it holds its
            // reference throughout the read.
            return Module::readScriptDrag(context(), valueOf(options).get());
        } catch (const qjs::exception&) {
            ADD_FAILURE() << Vorel::Testing::takeExceptionText(context());
            return {};
        }
    }

    qjs::Value valueOf(const std::string& expression) {
        // The parentheses make a leading brace start an object literal; without them it would open
        // a block.
        eval("globalThis.read = (" + expression + ");");
        return runtime.context().global().property("read");
    }
};

TEST_F(DataTransferFunctionsTest, BadDragDataIsThrownAtOnce) {
    // Missing or non-object data gets another message than an empty object. Four types of 16 MiB
    // reach the total of 64 MiB exactly, so the single byte of a fifth goes over although no type
    // exceeds its own limit. Null, a plain string and an empty array all count as no action at
    // all, and one unknown name spoils a list that also holds a valid one. Action names are
    // case-sensitive.
    const Case cases[] = {
        {"C.startDrag(1)", "throws TypeError: Expected at least 2 arguments but received 1"},
        {"C.startDrag(1, {data: {}})",
         "throws InternalError: Drag data must contain at least one MIME type"},
        {"C.startDrag(1, {})",
         "throws InternalError: Drag data must map MIME types to Uint8Array values"},
        {"C.startDrag(1, {data: 'text'})",
         "throws InternalError: Drag data must map MIME types to Uint8Array values"},
        {"C.startDrag(1, 5)",
         "throws InternalError: Drag data must map MIME types to Uint8Array values"},
        {"C.startDrag(1, {data: {a: new ArrayBuffer(1)}})", badValue},
        {"C.startDrag(1, {data: {a: 'text'}})", badValue},
        {"C.startDrag(1, {data: {a: new Uint16Array(1)}})", badValue},
        {"C.startDrag(1, {data: {a: new DataView(new ArrayBuffer(1))}})", badValue},
        {"C.startDrag(1, {data: {'': bytes(1)}})", badValue},
        {"C.startDrag(1, {data: {a: bytes(16 * MiB + 1)}})", badValue},
        {"C.startDrag(1, {data: {a: bytes(16 * MiB), b: bytes(16 * MiB), c: bytes(16 * MiB), "
         "d: bytes(16 * MiB), e: bytes(1)}})",
         badValue},
        {"C.startDrag(1, {data: {get a() { throw new Error('getter'); }}})",
         "throws Error: getter"},
        {"C.startDrag(1, {data: {a: bytes(1)}, actions: null})",
         "throws InternalError: Drag actions must include copy or move"},
        {"C.startDrag(1, {data: {a: bytes(1)}, actions: 'copy'})",
         "throws InternalError: Drag actions must include copy or move"},
        {"C.startDrag(1, {data: {a: bytes(1)}, actions: []})",
         "throws InternalError: Drag actions must include copy or move"},
        {"C.startDrag(1, {data: {a: bytes(1)}, actions: ['copy', 'link']})",
         "throws InternalError: Unknown drag action"},
        {"C.startDrag(1, {data: {a: bytes(1)}, actions: ['Copy']})",
         "throws InternalError: Unknown drag action"},
    };
    for (const auto& [call, expected] : cases) {
        EXPECT_EQ(describe(call), expected) << call;
    }
}

// Exactly 16 MiB a type and 64 MiB in all are taken, bytes are copied at
// the call, and one-byte arrays of every kind count.
TEST_F(DataTransferFunctionsTest, DragDataIsCopiedUpToItsLimits) {
    // The four large arrays add up to exactly 64 MiB, and the empty fifth adds nothing to that but
    // still gets an entry of its own.
    const Module::ScriptDrag full = readDrag(
        "{data: {a: bytes(16 * MiB), b: new Int8Array(16 * MiB), c: new Uint8ClampedArray(16 * "
        "MiB), d: bytes(16 * MiB), e: bytes(0)}, actions: ['move', 'move']}");
    ASSERT_EQ(full.payload.size(), 5u);
    EXPECT_EQ(full.payload[0].second.size(), Module::maxDragBytesPerType);
    EXPECT_TRUE(full.payload[4].second.empty());
    // Actions are bits, copy 1 and move 2: naming move twice still gives 2, and copy with move
    // gives 3. When the option is left out the result is 1, copy alone.
    EXPECT_EQ(full.actions, 2u);

    // The view covers the bytes 2 and 3 of a longer buffer, so its offset and length both have to
    // be respected. Writing 9 through it afterwards must not reach the data already read.
    eval("globalThis.source = new Uint8Array([1, 2, 3, 4]).subarray(1, 3);");
    const Module::ScriptDrag copied = readDrag("{data: {'text/plain': source}}");
    eval("source[0] = 9;");
    EXPECT_EQ(copied.payload.at(0).second, (std::vector<uint8_t>{2, 3}));
    EXPECT_EQ(copied.actions, 1u);
    EXPECT_EQ(readDrag("{data: {a: bytes(1)}, actions: ['copy', 'move', Symbol('s')]}").actions,
              3u);

    eval("globalThis.gone = new Uint8Array(4);");
    const qjs::Value buffer = valueOf("gone.buffer");
    // The array keeps its type after its buffer is detached, so it gets an error of its own and
    // not the one for values of the wrong type.
    JS_DetachArrayBuffer(context(), buffer.get());
    EXPECT_EQ(describe("C.startDrag(1, {data: {a: gone}})"),
              "throws InternalError: Invalid drag byte array");
}

TEST_F(DataTransferFunctionsTest, BadDropTargetsAreThrownAtOnce) {
    // An empty list and one of 129 types are refused; the 128 accepted below mark the upper end.
    const Case cases[] = {
        {"C.setDropTarget(1, -1)",
         "throws TypeError: Expected at least 3 arguments but received 2"},
        {"C.setDropTarget(1, -1, {})", "throws InternalError: mimeTypes must be an array"},
        {"C.setDropTarget(1, -1, {mimeTypes: 'text/plain'})",
         "throws InternalError: mimeTypes must be an array"},
        {"C.setDropTarget(1, -1, {mimeTypes: []})",
         "throws InternalError: mimeTypes must contain 1 to 128 types"},
        {"C.setDropTarget(1, -1, {mimeTypes: new Array(129).fill('a/b')})",
         "throws InternalError: mimeTypes must contain 1 to 128 types"},
        {"C.setDropTarget(1, -1, {mimeTypes: ['']})", "throws InternalError: Invalid MIME type"},
        {"C.setDropTarget(1, -1, {mimeTypes: [42]})", "throws InternalError: Invalid MIME type"},
        {"C.setDropTarget(1, -1, {mimeTypes: ['a/b'], actions: ['link']})",
         "throws InternalError: Unknown drag action"},
    };
    for (const auto& [call, expected] : cases) {
        EXPECT_EQ(describe(call), expected) << call;
    }
    // The script sees a null character followed by x after text/plain, and the type is cut at that
    // null. Equal types are not merged: all 128 stay.
    const Module::ScriptDropTarget target = Module::readDropTarget(
        context(), valueOf("{mimeTypes: new Array(128).fill('text/plain\\0x')}").get());
    EXPECT_EQ(target.mimeTypes.size(), 128u);
    EXPECT_EQ(target.mimeTypes[0], "text/plain");
    EXPECT_EQ(target.actions, 1u);
    EXPECT_TRUE(Module::readDropTarget(context(), JS_NULL).clear);
}

// Nothing to drag from, drop on or read the clipboard through: each call
// settles with its own text, and cancelDrag never rejects.
TEST_F(DataTransferFunctionsTest, WithoutWindowsEveryCallSettlesWithItsOwnText) {
    // Window 3 exists only as a record without renderer or client, and 9 is never added, so the
    // rows can tell a bare window from a missing one.
    installCompositor();
    addWindow(3);
    // Element -1 is accepted as a target and -2 is not. The long MIME type has 2 + 254 = 256
    // characters; it passes the reading of the options and is refused afterwards, so it rejects
    // and does not throw.
    const Case cases[] = {
        {"C.startDrag(3, {data: {'text/plain': bytes(2)}})", noPress},
        {"C.startDrag(9, {data: {'text/plain': bytes(2)}})", noPress},
        {"C.cancelDrag(3)", "resolved:false"},
        {"C.cancelDrag(9)", "resolved:false"},
        {"C.setDropTarget(9, -1, null)", "rejected:Could not set drop target"},
        {"C.setDropTarget(3, -1, undefined)", "resolved:true"},
        {"C.setDropTarget(3, -1, {mimeTypes: ['text/plain']})", "resolved:true"},
        {"C.setDropTarget(3, -1, {mimeTypes: ['a/' + 'b'.repeat(254)]})",
         "rejected:Could not set drop target"},
        {"C.setDropTarget(3, -2, null)", "rejected:Could not set drop target"},
        {"C.setClipboardText(42)",
         "rejected:Clipboard unavailable (native Wayland selection failed)"},
        {"C.getClipboardText(1)",
         "rejected:Clipboard unavailable (native Wayland selection failed)"},
    };
    for (const auto& [call, expected] : cases) {
        EXPECT_EQ(settle(call), expected) << call;
    }
}

TEST_F(DataTransferFunctionsTest, DragEventsCarryTheirDataOnlyWhenDropped) {
    // The test plays the compositor's part and calls the callback that the module registered with
    // events made by hand.
    const auto registration = *TeskGlobal::dragCallback().current();
    const uint8_t dropped[] = {104, 105};
    // The last number is the action: 1 arrives as copy, 2 as move, and 3 and 4 as none. The enter
    // event has bytes too, but the script must not see them. Null strings arrive as empty ones.
    const TeskDragEvent events[] = {
        {"enter", 3, 5, 1.5f, 2.0f, 0.5f, 0.25f, "text/plain", dropped, 2, 1},
        {"drop", 3, 5, 1.5f, 2.0f, 0.5f, 0.25f, "text/plain", dropped, 2, 2},
        {"drop", 3, -1, 0, 0, 0, 0, nullptr, nullptr, 0, 3},
        {nullptr, 3, -1, 0, 0, 0, 0, "", nullptr, 0, 4},
    };
    for (const TeskDragEvent& event : events) {
        registration.callback(registration.opaque, &event);
    }
    // A null event must be ignored: the expected text holds four events, not five.
    registration.callback(registration.opaque, nullptr);
    deliverEvents();
    // JSON shows an ArrayBuffer as {}, so its bytes are appended, joined by dots. An empty buffer
    // adds only the space, which is why two spaces follow the third event.
    EXPECT_EQ(eval("heard.map((e) => JSON.stringify(e) + (e.data ? ' ' + "
                   "new Uint8Array(e.data).join('.') : '')).join(' | ')"),
              R"({"windowId":3,"elementId":5,"phase":"enter","mimeType":"text/plain","x":1.5,)"
              R"("y":2,"localX":0.5,"localY":0.25,"action":"copy"} | )"
              R"({"windowId":3,"elementId":5,"phase":"drop","mimeType":"text/plain","x":1.5,)"
              R"("y":2,"localX":0.5,"localY":0.25,"action":"move","data":{}} 104.105 | )"
              R"({"windowId":3,"elementId":-1,"phase":"drop","mimeType":"","x":0,"y":0,)"
              R"("localX":0,"localY":0,"action":"none","data":{}}  | )"
              R"({"windowId":3,"elementId":-1,"phase":"","mimeType":"","x":0,"y":0,)"
              R"("localX":0,"localY":0,"action":"none"})");
    // The text above cannot tell an empty ArrayBuffer from a plain object, so the type and length
    // are checked directly.
    EXPECT_EQ(eval("heard[2].data instanceof ArrayBuffer && heard[2].data.byteLength === 0"),
              "true");
}

// A read that filled the buffer may have cut its last character in two:
// the script gets whole characters only.
TEST(ClipboardTextTest, AFullReadEndsOnACharacterBoundary) {
    // A read counts as full at capacity - 1 bytes, here 7. All cases but the last have that length
    // and lose an unfinished final character, if there is one: abcde with two bytes of a
    // three-byte character becomes abcde. The last has 3 bytes, so its stray lead byte was not
    // caused by the buffer's end and stays.
    const std::size_t capacity = 8;
    const std::pair<std::string, std::string> cases[] = {
        {"abcdefg", "abcdefg"},
        {"abcdef\xc3", "abcdef"},
        {"abcde\xc3\xa9", "abcde\xc3\xa9"},
        {"abcde\xe2\x82", "abcde"},
        {"abcd\xf0\x9f\x98", "abcd"},
        {"abc\xf0\x9f\x98\x80", "abc\xf0\x9f\x98\x80"},
        {"ab\xc3", "ab\xc3"},
    };
    for (const auto& [read, script] : cases) {
        EXPECT_EQ(Module::clipboardTextFrom(read.data(), read.size(), capacity), script);
    }
    // The string is longer than the length passed, so the result must follow that length and not
    // run on to the terminating null. ASCII has no character to cut, and all 1048575 bytes remain.
    const std::string ascii(2 * Module::clipboardReadCapacity, 'a');
    EXPECT_EQ(Module::clipboardTextFrom(ascii.data(), Module::clipboardReadCapacity - 1,
                                        Module::clipboardReadCapacity)
                  .size(),
              1048575u);
}

} // namespace
