#pragma once
// The character bodies: posed 3-D stick-and-box figures, projected for each of the six headings and
// painted in the shades of the four recolourable ramps (1 clothes 1: shirt and sleeves; 2 hair or
// crest; 3 clothes 2: trousers; 4 skin).
#include <QImage>

namespace veyra::assets {

inline constexpr int BodyFrameWidth = 50;
inline constexpr int BodyFrameHeight = 80;
inline constexpr int BodyCount = 4; // 1 Terran male, 2 Terran female, 3 Trrl male, 4 Trrl female
inline constexpr int ActionWordCount = 10;

// The action words of Body.dat, in the order the client reads them.
inline constexpr const char* ActionWords[ActionWordCount] = {"Walk",  "Pickup", "Manip", "Hit",  "Die",
                                                             "Sit",   "Stand",  "Shoot", "Fist", "PSI"};

// Frames and animation speed (draws per frame) of each action word (1..10).
int ActionFrames(int word);
int ActionSpeed(int word);

// One frame (1..ActionFrames) of body (1..4) doing action word (1..10) facing heading (1..6).
QImage PaintBodyFrame(int body, int word, int heading, int frame);

} // namespace veyra::assets
