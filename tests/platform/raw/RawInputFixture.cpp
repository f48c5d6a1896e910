#include "RawInputFixture.h"

#include "tests/support/raw/PrivateDevices.h"

#include <iomanip>
#include <sstream>

namespace TeskTest {

// The three displays differ in size, so a position in a recorded line shows which one it was
// scaled to. SetUp opens two of them and leaves one without a window.
const char* const RawInputFixture::displays = R"(owner any
connector id=41 type=11 index=1 state=connected size=600x340
  drm-mode 1920x1080@60 preferred
  vulkan-mode 1920x1080@60000
connector id=42 type=11 index=2 state=connected size=380x300
  drm-mode 1280x1024@60 preferred
  vulkan-mode 1280x1024@60000
connector id=43 type=11 index=3 state=connected size=380x300
  drm-mode 1024x768@60 preferred
  vulkan-mode 1024x768@60000
)";

namespace {

// The tests' device ids start with the ID_PATH given here, as in "usb-mouse:pointer", so changing
// one changes the ids they expect.
const char* const inputDevices[][2] = {
    {"input/event0", "name Mouse\ncapabilities pointer\nproperty ID_PATH=usb-mouse\n"},
    {"input/event1", "name Touchscreen\ncapabilities touch\nproperty ID_PATH=usb-touch\n"},
    {"input/event2", "name Keyboard\ncapabilities keyboard\nproperty ID_PATH=usb-keyboard\n"
                     "property ID_INPUT_KEYBOARD=1\n"},
};

// The names are indexed by the sample's kind, so their order must follow the values of that
// enumeration; a kind outside 0 to 7 prints as "?".
const char* kindName(int32_t kind) {
    static const char* const names[] = {"press", "move",   "release", "cancel",
                                        "leave", "scroll", "stop",    "frame"};
    return kind >= 0 && kind < 8 ? names[kind] : "?";
}

// "<kind> <pointer> <device>", then what the kind carries.
std::string describe(const Vorel::InputSample& sample) {
    std::ostringstream line;
    // Nine significant digits tell any two floats apart, while whole values still print short,
    // such as 640.
    line << std::setprecision(9) << kindName(sample.kind) << ' ' << sample.pointerId << ' ' << sample.device;
    if (sample.kind == Vorel::InputSample::Cancel) {
        line << ' ' << sample.cancelReason;
    }
    if (sample.kind == Vorel::InputSample::Press || sample.kind == Vorel::InputSample::Release) {
        line << (sample.source == "touch" ? "" : " button=" + std::to_string(sample.button));
    }
    if (sample.kind == Vorel::InputSample::Scroll || sample.kind == Vorel::InputSample::AxisStop) {
        line << ' ' << sample.axisSource << ' ' << sample.delta.x << ',' << sample.delta.y << ' '
             << sample.deltaUnit << " axes=" << sample.axes;
    }
    if (sample.hasPosition) {
        line << " @" << sample.position.x << ',' << sample.position.y;
    }
    return line.str();
}

} // namespace

RawInputFixture::RawInputFixture()
    : RawSessionFixture(GetParam()) {
    writeDeviceFile("dri/card0", displays);
    for (const auto& [path, text] : inputDevices) {
        writeDeviceFile(path, text);
    }
}

// An output is null when SetUp stopped early, hence the check. Both outputs get beforeDestroy
// before either is released, the session goes after them, and the input files are removed once
// nothing uses them.
RawInputFixture::~RawInputFixture() {
    for (const auto& output : {a_, b_}) {
        if (output) {
            output->beforeDestroy();
        }
    }
    a_.reset();
    b_.reset();
    session_.reset();
    for (const auto& [path, text] : inputDevices) {
        removeDeviceFile(path);
    }
}

void RawInputFixture::SetUp() {
    session_ = std::make_shared<Tesk::RawSession>();
    std::string error;
    // No display is named, so the session picks. The positions in the tests rely on A being the
    // 1920x1080 display and B the 1280x1024 one.
    a_ = session_->prepare("", std::nullopt, error);
    ASSERT_TRUE(a_) << error;
    b_ = session_->prepare("", std::nullopt, error);
    ASSERT_TRUE(b_) << error;
    record(*a_, "A");
    record(*b_, "B");
    // Drops whatever the set-up recorded, so a test starts with no lines.
    pumped();
}

// The callbacks hold this, so they must not run once the fixture is gone; the label is copied into
// each one.
void RawInputFixture::record(Tesk::PlatformOutput& output, const std::string& label,
                             bool attached) {
    Tesk::OutputCallbacks bundle;
    bundle.input = [this, label](const Vorel::InputSample& sample) {
        lines_.push_back(label + ": " + describe(sample));
    };
    // Without attached the output gets no redraw callback at all, which differs from this one that
    // does nothing.
    if (attached) {
        bundle.redraw = [] {};
    }
    bundle.resize = [this, label](int width, int height) {
        lines_.push_back(label + ": resize " + std::to_string(width) + "x" + std::to_string(height));
    };
    bundle.outputState = [this, label](bool active) {
        lines_.push_back(label + ": state " + (active ? "on" : "off"));
    };
    bundle.focus = [this, label](bool focused) {
        lines_.push_back(label + ": focus " + (focused ? "in" : "out"));
    };
    bundle.key = [this, label](uint32_t key, uint32_t state, uint32_t timeMs) {
        lines_.push_back(label + ": key " + std::to_string(key) + (state != 0 ? " down" : " up"));
        keyTimes_.push_back(timeMs);
    };
    bundle.keyRepeat = [this, label](uint32_t key, uint32_t timeMs) {
        lines_.push_back(label + ": repeat " + std::to_string(key));
        keyTimes_.push_back(timeMs);
    };
    bundle.text = [this, label](const std::string& text) { lines_.push_back(label + ": text " + text); };
    bundle.textRepeat = [this, label](const std::string& text) {
        lines_.push_back(label + ": text-repeat " + text);
    };
    bundle.modifiers = [this, label](uint32_t depressed, uint32_t, uint32_t, uint32_t) {
        // Only the latest mask for each label is kept, and no line is written.
        depressed_[label] = depressed;
    };
    bundle.suspend = [] { return true; };
    output.setCallbacks(std::move(bundle));
}

std::vector<std::string> RawInputFixture::pumped() {
    session_->pump();
    // The exchange leaves lines_ empty, so each line is returned once.
    return std::exchange(lines_, {});
}

std::string RawInputFixture::displayId(const std::string& name) {
    for (const Tesk::Connector& connector : state(*session_).connectors) {
        if (connector.metadata.name == name) {
            return connector.metadata.id;
        }
    }
    // An unknown name gives an empty id, which mapDevice reads as no mapping.
    return {};
}

} // namespace TeskTest
