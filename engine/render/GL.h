/*
 * Keeps two lists of OpenGL functions as macros and expands them wherever a declaration, a
 * definition or a lookup is wanted, so the three cannot drift apart. Here the lists become extern
 * pointers; GL.cpp expands them again into variables that start as null and into the lookups.
 * Load() has to succeed before the pointers are called, as the calls go straight through them
 * without a check. The lists differ in what a null means: in the first it makes Load() fail, in
 * the second it is left for the caller to test.
 */
#pragma once
// The OpenGL 3.3 core functions the renderer uses, loaded at run time through the window's
// loader. Called as gl::Clear(...) so they never clash with a system GL header.
#include <GL/glcorearb.h>

namespace engine::gl {

// Each entry is a pointer type from glcorearb.h and the function's name without its gl prefix; X
// is the macro that the place of use passes in. The loading macro puts the prefix back, so
// X(PFNGLCLEARPROC, Clear) looks up "glClear" and stores it in gl::Clear. A new function needs one
// line here and nothing in GL.cpp. The type has to match the name, because the address is cast to
// it and the compiler cannot notice a mismatch.
#define TRINKET_GL_FUNCTIONS(X)                                               \
    X(PFNGLGETSTRINGPROC, GetString)                                          \
    X(PFNGLGETINTEGERVPROC, GetIntegerv)                                      \
    X(PFNGLGETERRORPROC, GetError)                                            \
    X(PFNGLENABLEPROC, Enable)                                                \
    X(PFNGLDISABLEPROC, Disable)                                              \
    X(PFNGLBLENDFUNCSEPARATEPROC, BlendFuncSeparate)                          \
    X(PFNGLDEPTHFUNCPROC, DepthFunc)                                          \
    X(PFNGLDEPTHMASKPROC, DepthMask)                                          \
    X(PFNGLCULLFACEPROC, CullFace)                                            \
    X(PFNGLFRONTFACEPROC, FrontFace)                                          \
    X(PFNGLCOLORMASKPROC, ColorMask)                                          \
    X(PFNGLSTENCILFUNCPROC, StencilFunc)                                      \
    X(PFNGLSTENCILOPPROC, StencilOp)                                          \
    X(PFNGLSTENCILMASKPROC, StencilMask)                                      \
    X(PFNGLCLEARPROC, Clear)                                                  \
    X(PFNGLCLEARCOLORPROC, ClearColor)                                        \
    X(PFNGLCLEARDEPTHPROC, ClearDepth)                                        \
    X(PFNGLCLEARSTENCILPROC, ClearStencil)                                    \
    X(PFNGLVIEWPORTPROC, Viewport)                                            \
    X(PFNGLSCISSORPROC, Scissor)                                              \
    X(PFNGLPIXELSTOREIPROC, PixelStorei)                                      \
    X(PFNGLREADPIXELSPROC, ReadPixels)                                        \
    X(PFNGLPOLYGONOFFSETPROC, PolygonOffset)                                  \
    X(PFNGLDRAWELEMENTSPROC, DrawElements)                                    \
    X(PFNGLDRAWARRAYSPROC, DrawArrays)                                        \
    X(PFNGLDRAWELEMENTSINSTANCEDPROC, DrawElementsInstanced)                  \
    X(PFNGLVERTEXATTRIBDIVISORPROC, VertexAttribDivisor)                      \
    X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, DisableVertexAttribArray)            \
    X(PFNGLVERTEXATTRIB4FPROC, VertexAttrib4f)                                \
    X(PFNGLGENTEXTURESPROC, GenTextures)                                      \
    X(PFNGLDELETETEXTURESPROC, DeleteTextures)                                \
    X(PFNGLBINDTEXTUREPROC, BindTexture)                                      \
    X(PFNGLTEXIMAGE2DPROC, TexImage2D)                                        \
    X(PFNGLTEXSUBIMAGE2DPROC, TexSubImage2D)                                  \
    X(PFNGLCOPYTEXSUBIMAGE2DPROC, CopyTexSubImage2D)                          \
    X(PFNGLTEXPARAMETERIPROC, TexParameteri)                                  \
    X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                                  \
    X(PFNGLGENERATEMIPMAPPROC, GenerateMipmap)                                \
    X(PFNGLGENBUFFERSPROC, GenBuffers)                                        \
    X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                                  \
    X(PFNGLBINDBUFFERPROC, BindBuffer)                                        \
    X(PFNGLBUFFERDATAPROC, BufferData)                                        \
    X(PFNGLBUFFERSUBDATAPROC, BufferSubData)                                  \
    X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                              \
    X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)                        \
    X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                              \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)              \
    X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)                      \
    X(PFNGLCREATESHADERPROC, CreateShader)                                    \
    X(PFNGLSHADERSOURCEPROC, ShaderSource)                                    \
    X(PFNGLCOMPILESHADERPROC, CompileShader)                                  \
    X(PFNGLGETSHADERIVPROC, GetShaderiv)                                      \
    X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                            \
    X(PFNGLDELETESHADERPROC, DeleteShader)                                    \
    X(PFNGLCREATEPROGRAMPROC, CreateProgram)                                  \
    X(PFNGLATTACHSHADERPROC, AttachShader)                                    \
    X(PFNGLBINDATTRIBLOCATIONPROC, BindAttribLocation)                        \
    X(PFNGLLINKPROGRAMPROC, LinkProgram)                                      \
    X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                                    \
    X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                          \
    X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                                  \
    X(PFNGLUSEPROGRAMPROC, UseProgram)                                        \
    X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                        \
    X(PFNGLUNIFORM1IPROC, Uniform1i)                                          \
    X(PFNGLUNIFORM1FPROC, Uniform1f)                                          \
    X(PFNGLUNIFORM2FPROC, Uniform2f)                                          \
    X(PFNGLUNIFORM3FPROC, Uniform3f)                                          \
    X(PFNGLUNIFORM4FPROC, Uniform4f)                                          \
    X(PFNGLUNIFORMMATRIX3FVPROC, UniformMatrix3fv)                            \
    X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv)                            \
    X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                              \
    X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)                        \
    X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                              \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D)                    \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer)              \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)                \
    X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers)                            \
    X(PFNGLDELETERENDERBUFFERSPROC, DeleteRenderbuffers)                      \
    X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer)                            \
    X(PFNGLRENDERBUFFERSTORAGEPROC, RenderbufferStorage)                      \
    X(PFNGLDRAWBUFFERPROC, DrawBuffer)                                        \
    X(PFNGLREADBUFFERPROC, ReadBuffer)                                        \
    X(PFNGLFINISHPROC, Finish)                                                \
    X(PFNGLFLUSHPROC, Flush)

// Functions the renderer does without when a driver lacks them (null then).
#define TRINKET_GL_OPTIONAL_FUNCTIONS(X)                                      \
    X(PFNGLGETPROGRAMBINARYPROC, GetProgramBinary)                            \
    X(PFNGLPROGRAMBINARYPROC, ProgramBinary)                                  \
    X(PFNGLPROGRAMPARAMETERIPROC, ProgramParameteri)

// Turns an entry into a declaration, for example extern PFNGLCLEARPROC Clear; within engine::gl.
// Without extern, each source file that includes this header would define the pointers itself and
// the link would fail on duplicates; the single definitions stand in GL.cpp. The macro is
// undefined right after use, while the two list macros stay defined because GL.cpp expands them
// again.
#define TRINKET_GL_DECLARE(type, name) extern type name;
// The semicolon belongs to the macro, so the lists need no separators. Both lists are declared
// alike, and a call to an optional function therefore looks like any other: compare the pointer
// with null before using it.
TRINKET_GL_FUNCTIONS(TRINKET_GL_DECLARE)
TRINKET_GL_OPTIONAL_FUNCTIONS(TRINKET_GL_DECLARE)
#undef TRINKET_GL_DECLARE

using Loader = void* (*)(const char* name);
// Loads every function; false (naming the first missing one in the log) when the driver lacks any.
bool Load(Loader loader);
// True after a Load() that found every required function; a later Load() that fails for a missing
// one sets it back to false. A missing optional function does not count. GpuMesh and Renderer ask
// this first in their destructors, so an object destroyed without loaded functions returns before
// it would call through a null pointer. It does not tell whether a context is still current.
bool Loaded();

}  // namespace engine::gl
