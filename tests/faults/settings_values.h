// The values the fault tests' settings writer saves, in the order
// saveSettings writes them, so that the driver can compute every state the
// file passes through.
#pragma once

#include "files/settings.h"

#include <array>

namespace kelmorite::faults {

struct SavedSetting {
    const char* key;
    const char* text;  // as the file holds it
};

inline constexpr bool kSavedBackground = true;
inline constexpr bool kSavedResizedName = false;
inline constexpr char kSavedSourceDirectory[] = "/srv/pictures/from here";
inline constexpr char kSavedTargetDirectory[] = "/srv/tiles";

inline constexpr std::array<SavedSetting, 4> kSavedSettings{{
    {kBackgroundKey, kSavedBackground ? "1" : "0"},
    {kResizedNameKey, kSavedResizedName ? "1" : "0"},
    {kDirectoryFromKey, kSavedSourceDirectory},
    {kDirectoryToKey, kSavedTargetDirectory},
}};

}  // namespace kelmorite::faults
