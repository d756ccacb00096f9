#pragma once

// The PC's bell, for the hosts that sound it (pc::Host::Bell): the pitch of
// the BIOS's beep, the timer's 1193182 Hz divided by 1331 (896.4 Hz), cut
// short to a blip, as a bell for a full keyboard buffer or a BEL written must
// not hold up what follows.
namespace pc {

inline constexpr int kBellHz = 896;
inline constexpr int kBellMilliseconds = 100;

}  // namespace pc
