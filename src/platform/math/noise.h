#pragma once
// Smooth pseudo-random noise for things like track surface variation and camera shake.

namespace sl {

/// 2-D gradient (Perlin) noise mapped to [0, 1] (clamped): (n + 1) / 2 of a signed noise n.
/// Deterministic (a fixed table, no hidden state), continuous with a continuous gradient, exactly 0.5 on
/// integer lattice points, and periodic with period 256 in both x and y. Non-finite input gives
/// 0.5.
float PerlinNoise(float x, float y);

}  // namespace sl
