#pragma once
// GLSL sources of the renderer's programs, written in the common subset of desktop GLSL 3.30
// and GLSL ES 3.00 and without a #version line: the renderer puts the one its context wants
// in front (and a default float precision before fragment shaders).

namespace sl::render::shaders {

extern const char* const kMeshVertex;
extern const char* const kMeshFragment;
extern const char* const kParticleVertex;
extern const char* const kParticleFragment;
extern const char* const kUiVertex;
extern const char* const kUiFragment;
extern const char* const kFullscreenVertex;
extern const char* const kRadialBlurFragment;
extern const char* const kBlendFragment;
extern const char* const kSkyFragment;

}  // namespace sl::render::shaders
