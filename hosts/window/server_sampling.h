// How an X server's nearest-dot scaling (XRender's transform, as pixman samples it) is set to
// show the same picture dot in each window pixel as PictureScaler.
#pragma once

#include <cstdint>

namespace wxowl {

// How the server's nearest-dot sampling is set for one direction: in 16.16 fixed point, the
// scale of the transform and its offset.
struct ServerSampling {
  int32_t Scale = 0, Offset = 0;
  bool Exact = false;  // the server shows the same dot in every window pixel as PictureScaler
};

// `source` dots shown across `shown` window pixels.
ServerSampling ChooseServerSampling(int source, int shown);

}  // namespace wxowl
