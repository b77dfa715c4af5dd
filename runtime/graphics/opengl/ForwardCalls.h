// Calls the device makes into the shader manager, the built-in shaders and
// the OpenGL textures, gathered in one include for the device's units.
#pragma once

#include "runtime/graphics/opengl/BuiltinShaders.h"
#include "runtime/graphics/opengl/GLTexture.h"
#include "runtime/graphics/opengl/ShaderManager.h"
