// The browser test's page runs the protocol of the page that is shipped: its
// host between the machine and the page's changes no call and no answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/headless/HeadlessHost.h"
#include "pc/Machine.h"
#include "tools/PageTestHost.h"

namespace {

// One call the machine made on a host, with what the host answered.
struct Call {
    char what;  // 'P'resent, 'S'ervice, 'T'one, 'B'ell
    pc::Ticks at;
    pc::Ticks answer;
    int hz;
    friend bool operator==(const Call&, const Call&) = default;
};

// A page's host as far as the machine sees it: keys from a script, and now
// and then a frame after which it wants its service at once, as a live page
// does when keys came while it showed the frame.
class PageLikeHost final : public pc::Host {
public:
    explicit PageLikeHost(std::vector<headless::ScriptEvent> script) : inner_(std::move(script)) {
        inner_.KeepFrames(false);
    }

    pc::Ticks Present(const pc::Frame& frame) override {
        inner_.Present(frame);
        const pc::Ticks answer = frame.number % 7 == 3 ? frame.time : pc::kNever;
        calls.push_back({'P', frame.time, answer, 0});
        return answer;
    }
    void SetTone(int hz, pc::Ticks at) override { calls.push_back({'T', at, 0, hz}); }
    pc::Ticks Service(pc::KeyboardLine& keyboard, pc::Ticks now) override {
        const pc::Ticks answer = inner_.Service(keyboard, now);
        calls.push_back({'S', now, answer, 0});
        return answer;
    }
    void Bell() override { calls.push_back({'B', 0, 0, 0}); }

    headless::MemoryDisk& Disk() { return inner_.Disk(); }
    std::vector<Call> calls;

private:
    headless::HeadlessHost inner_;
};

std::vector<headless::ScriptEvent> Script() {
    return {{pc::Milliseconds(150), {pc::CharacterKey('a'), false}},
            {pc::Milliseconds(400), {pc::CharacterKey('b'), false}}};
}

// Frames that change, a tone, a bell and two key reads that wait.
void Scene(pc::Machine& machine) {
    machine.Advance(0);
    for (int step = 0; step < 6; ++step) {
        machine.TextMemory()[step * 2] = std::uint8_t('A' + step);
        machine.DelayMs(30);
    }
    machine.StartTone(300);
    machine.DelayMs(50);
    machine.StopTone();
    machine.Bell();
    machine.WaitForKey();
    machine.TextMemory()[0] = 'x';
    machine.WaitForKey();
}

std::vector<Call> CallsOf(bool wrapped, std::vector<std::size_t>* framesToTheTest = nullptr) {
    PageLikeHost page(Script());
    std::size_t frames = 0;
    page_test::PageTestHost test(page, [&](const pc::Frame&) { ++frames; });
    pc::Machine machine(wrapped ? static_cast<pc::Host&>(test) : page, page.Disk());
    pc::MachineScope scope(machine);
    Scene(machine);
    if (framesToTheTest) framesToTheTest->push_back(frames);
    if (wrapped)
        for (auto call = page.calls.rbegin(); call != page.calls.rend(); ++call)
            if (call->what == 'S') {
                EXPECT_EQ(test.LastService(), call->at) << "the time the test reads";
                break;
            }
    return page.calls;
}

}  // namespace

TEST(PageTestHost, ThePageSeesTheCallsAndGivesTheAnswersItWouldWithoutIt) {
    const std::vector<Call> bare = CallsOf(false);
    std::vector<std::size_t> frames;
    const std::vector<Call> wrapped = CallsOf(true, &frames);
    int presents = 0, servicesAsked = 0;
    for (const Call& call : bare) {
        presents += call.what == 'P';
        servicesAsked += call.what == 'P' && call.answer == call.at;
    }
    ASSERT_GT(servicesAsked, 0) << "the scene has frames after which the page wants its service";
    ASSERT_EQ(wrapped.size(), bare.size());
    for (std::size_t i = 0; i < bare.size(); ++i)
        EXPECT_EQ(wrapped[i], bare[i]) << "call " << i << ": " << bare[i].what << " at " << bare[i].at;
    EXPECT_EQ(frames, std::vector<std::size_t>{std::size_t(presents)}) << "and the test has every frame";
}
