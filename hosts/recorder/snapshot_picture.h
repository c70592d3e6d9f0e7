// A display snapshot as a picture for the recorder, drawn dot for dot only when it changed.
#pragma once

#include <cstdint>
#include <vector>

#include "display/screen_snapshot.h"
#include "hosts/recorder/video_recorder.h"

namespace wxowl {

// `changed` says whether the snapshot differs from the picture recorded last; `buffer` keeps
// the dots between calls.
inline RecordedPicture SnapshotPicture(ScreenSnapshot& snapshot, bool changed, std::vector<uint32_t>& buffer) {
  if (!changed) return {};
  buffer.resize(size_t(snapshot.Width()) * size_t(snapshot.Height()));
  snapshot.DrawNative(buffer.data(), snapshot.Width());
  return {buffer.data(), snapshot.Width(), snapshot.Height()};
}

}  // namespace wxowl
