/*
 * Draws one frame from a RenderFrame: lit primitives, blob shadows, and world and screen
 * interface, through OpenGL ES 3. Render first turns markers, trails, effects and canvases into
 * one shared list of quads, split into segments by phase, depth test and shader program, and sorts
 * the meshes into instance buckets. Only then does it upload glyph pages, the sprite table and
 * buffers, since laying out text can add glyphs. Drawing follows in a fixed order: opaque meshes,
 * shadows, ground markers, blended meshes, world quads, screen quads. Each pass relies on state
 * left by the ones before it, such as the blend factors.
 */
#include "render/Renderer.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/ui/UiScreenFit.h"
#include "render/PrimitiveMesh.h"
#include "render/RenderShaders.h"

namespace platform {

namespace {

// Sixteen matrix floats and four colour floats make 80 bytes per instance; the byte offsets 0, 16,
// 32, 48 and 64 in DrawMeshes depend on this layout.
constexpr int kInstanceFloats = 20;  // world matrix + colour
// The first four floats feed aBlob and the fifth feeds aStrength, so the strength sits 16 bytes
// into each record.
constexpr int kShadowFloats = 5;     // x, y, z, radius, strength
constexpr float kDegToRad = 3.14159265358979f / 180.0f;
const glm::vec4 kMissingSpriteColor(1.0f, 0.0f, 1.0f, 1.0f);

// The numbers are the UI_MODE values tested by the fragment shader, and EmitQuad derives the
// program index from them, so they cannot be renumbered here alone.
enum UiMode { kModeSolid = 0, kModeText = 1, kModeSprite = 2, kModeEffect = 3 };

// With a buffer bound, GL reads the pointer argument of attribute and index calls as a byte offset
// into that buffer.
const void* Offset(size_t bytes) { return reinterpret_cast<const void*>(bytes); }

// Looks for the text "OpenGL ES " and reads the number right after its ten characters, so "OpenGL
// ES 3.2" passes. A desktop string such as "4.6.0" lacks the text and is refused, as is a null
// string.
bool IsEsThreeOrLater(const char* version) {
    if (!version) return false;
    const char* es = std::strstr(version, "OpenGL ES ");
    int major = 0;
    return es && std::sscanf(es + 10, "%d", &major) == 1 && major >= 3;
}

// Packs the vA attribute in the order FillCoverage reads it: mode, method, amount, reverse. The
// clamp keeps the amount within 0 to 1, and EmitQuad later looks at method and amount to choose
// the program.
glm::vec4 FillParams(float mode, const UiCommand& command) {
    return glm::vec4(mode, static_cast<float>(command.fill), std::clamp(command.fillAmount, 0.0f, 1.0f),
                     command.fillReverse ? 1.0f : 0.0f);
}

// Turns a canvas point about the command's pivot; positive angles turn counter-clockwise on screen.
struct Turn {
    // Held in canvas units, the same space as the points passed to the call operator.
    glm::vec2 pivot{0.0f};
    float c = 1.0f, s = 0.0f;

    // The command's pivot is a fraction of its rect: (0.5, 0.5) on a rect at x 100 with width 40
    // gives a pivot x of 120. Sine and cosine are worked out once and reused for each corner.
    explicit Turn(const UiCommand& command) {
        pivot = glm::vec2(command.x + command.width * command.pivot.x, command.y + command.height * command.pivot.y);
        float a = command.rotationDeg * kDegToRad;
        c = std::cos(a);
        s = std::sin(a);
    }
    // Canvas y grows downwards, so the sine signs are swapped compared with the usual rotation. At
    // 90 degrees an offset of (1, 0) becomes (0, -1), which is a step from right to up on screen.
    glm::vec2 operator()(glm::vec2 p) const {
        glm::vec2 d = p - pivot;
        return pivot + glm::vec2(d.x * c + d.y * s, -d.x * s + d.y * c);
    }
};

}  // namespace

// Construction and set-up are separate so that a failure can be reported through error with a null
// result. On failure the half-built renderer is destroyed here, and its destructor decides from
// the GL table whether there is anything to release.
std::unique_ptr<Renderer> Renderer::Create(const RendererOptions& options, GlProcLoader loader, std::string& error) {
    std::unique_ptr<Renderer> renderer(new Renderer());
    if (!renderer->Init(options, loader, error)) return nullptr;
    return renderer;
}

// Runs in an order that matters: the function table comes before any GL call, the version check
// before ES 3 shaders, and the programs before their uniform lookups. Failures up to the sprite
// directory happen before this class has created GL objects, so those branches empty the table to
// stop the destructor from calling GL.
bool Renderer::Init(const RendererOptions& options, GlProcLoader loader, std::string& error) {
    std::vector<std::string> missing;
    // A null loader short-circuits the test, leaving the list of missing names empty; the message
    // then names the loader itself as the thing that is lacking.
    if (!loader || !gl.Load(loader, missing)) {
        std::string list;
        for (const std::string& name : missing) list += (list.empty() ? "" : ", ") + name;
        error = "the OpenGL ES driver lacks " + (list.empty() ? std::string("a function loader") : list);
        gl = GlFunctions();  // nothing to release yet; make the destructor a no-op
        return false;
    }
    const char* version = reinterpret_cast<const char*>(gl.GetString(GL_VERSION));
    if (!IsEsThreeOrLater(version)) {
        error = std::string("OpenGL ES 3.0 is needed, the driver offers ") + (version ? version : "nothing");
        gl = GlFunctions();
        return false;
    }
    std::string dir = options.assetDirectory;
    // Glyphs are baked as they are first drawn, off the first frame's path.
    FontAtlasOptions fontOptions = options.fonts;
    // Replaces whatever the caller's options said about baking; the other font options pass
    // through unchanged.
    fontOptions.bakeAsciiOnLoad = false;
    if (!fonts.Load(dir + "/Fonts/DejaVuSans.ttf", dir + "/Fonts/wqy-microhei.ttc", error, fontOptions)) {
        gl = GlFunctions();
        return false;
    }
    if (!sprites.LoadDirectory(dir + "/Sprites", error)) {
        gl = GlFunctions();
        return false;
    }
    // From here on a failure keeps the function table, unlike the branches above, because programs
    // may already exist and the destructor needs GL to delete them.
    if (!meshProgram.Build(gl, "mesh", shaders::kMeshVertex, shaders::kMeshFragment, error) ||
        !shadowProgram.Build(gl, "shadow", shaders::kShadowVertex, shaders::kShadowFragment, error))
        return false;
    // The interface programs are built as they are first drawn; the solid one now, so a shader
    // the driver refuses stops start-up here with its message.
    if (!BuildUiProgram(0, error)) return false;
    // Locations stay valid as long as a program is not linked again, so looking them up once
    // spares a query by name in each frame.
    meshViewProj = meshProgram.Uniform(gl, "uViewProj");
    meshToLight = meshProgram.Uniform(gl, "uToLight");
    meshLightColor = meshProgram.Uniform(gl, "uLightColor");
    meshAmbient = meshProgram.Uniform(gl, "uAmbient");
    shadowViewProj = shadowProgram.Uniform(gl, "uViewProj");
    CreateMeshes();
    CreateUiBuffers();
    spdlog::debug("renderer on {} ({} sprites, {} glyphs baked)", version, sprites.Names().size(),
                  fonts.GlyphCount());
    return true;
}

// The index k packs mode and fill as mode * 2 + fill, the same formula EmitQuad uses. For k = 5
// the defines are UI_MODE 2 and UI_FILL 1, a sprite with a fill. A failure is remembered in
// uiProgramFailed so that later frames do not compile the same source again.
bool Renderer::BuildUiProgram(int k, std::string& error) {
    // GLSL wants the version directive ahead of everything else, which is why the body has none.
    // The body's own leading line break ends the UI_FILL define; without it the define would
    // swallow the first statement.
    const std::string source = "#version 300 es\n#define UI_MODE " + std::to_string(k / 2) +
                               "\n#define UI_FILL " + std::to_string(k % 2) + shaders::kUiFragmentBody;
    const std::string name = "ui " + std::to_string(k);
    if (!uiPrograms[k].Build(gl, name.c_str(), shaders::kUiVertex, source.c_str(), error)) {
        uiProgramFailed[k] = true;
        return false;
    }
    // A build for one mode does not use every uniform, so some may have no location; GL ignores
    // values sent to location -1.
    UiUniforms& u = uiUniforms[k];
    u.matrix = uiPrograms[k].Uniform(gl, "uMatrix");
    u.font = uiPrograms[k].Uniform(gl, "uFont");
    u.sprites = uiPrograms[k].Uniform(gl, "uSprites");
    u.fieldPerPixel = uiPrograms[k].Uniform(gl, "uFieldPerPixel");
    u.atlasSize = uiPrograms[k].Uniform(gl, "uAtlasSize");
    return true;
}

// Needs the GL context that created these objects to be current. The counts passed to the delete
// calls must match the lengths of the arrays.
Renderer::~Renderer() {
    if (!gl.DeleteBuffers) return;  // creation failed before GL was usable
    meshProgram.Destroy(gl);
    shadowProgram.Destroy(gl);
    for (ShaderProgram& p : uiPrograms) p.Destroy(gl);
    gl.DeleteVertexArrays(kMeshes, meshVao);
    gl.DeleteBuffers(kMeshes, meshVbo);
    gl.DeleteBuffers(kMeshes, meshIbo);
    GLuint buffers[] = {instanceVbo, shadowCornerVbo, shadowInstanceVbo, uiVbo, uiIbo};
    gl.DeleteBuffers(5, buffers);
    GLuint arrays[] = {shadowVao, uiVao};
    gl.DeleteVertexArrays(2, arrays);
    GLuint textures[] = {fontTexture, spriteTexture};
    gl.DeleteTextures(2, textures);
}

// Builds one static mesh for each pair of primitive kind and detail level, then the shared square
// for the shadow blobs. The index is kind * kPrimitiveDetailLevels + detail, and PrepareInstances
// computes the same index to find the mesh again.
void Renderer::CreateMeshes() {
    gl.GenVertexArrays(kMeshes, meshVao);
    gl.GenBuffers(kMeshes, meshVbo);
    gl.GenBuffers(kMeshes, meshIbo);
    gl.GenBuffers(1, &instanceVbo);
    for (int k = 0; k < kMeshes; ++k) {
        PrimitiveMesh mesh = PrimitiveMesh::Build(static_cast<PrimitiveKind>(k / kPrimitiveDetailLevels),
                                                  static_cast<PrimitiveDetail>(k % kPrimitiveDetailLevels));
        // The vertex array object records the attribute set-up and the index buffer that follow,
        // so drawing later needs little more than binding it.
        gl.BindVertexArray(meshVao[k]);
        gl.BindBuffer(GL_ARRAY_BUFFER, meshVbo[k]);
        gl.BufferData(GL_ARRAY_BUFFER, mesh.vertices.size() * sizeof(PrimitiveMesh::Vertex), mesh.vertices.data(),
                      GL_STATIC_DRAW);
        gl.EnableVertexAttribArray(0);
        // The call captures the buffer bound to GL_ARRAY_BUFFER at this moment, so the vertex
        // buffer must be bound first.
        gl.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(PrimitiveMesh::Vertex), Offset(0));
        gl.EnableVertexAttribArray(1);
        // Assumes the normal directly follows a position of three floats in PrimitiveMesh::Vertex.
        gl.VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(PrimitiveMesh::Vertex), Offset(sizeof(glm::vec3)));
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, meshIbo[k]);
        // Indices are 16 bits wide, matching GL_UNSIGNED_SHORT in DrawMeshes; a mesh can therefore
        // address at most 65536 vertices.
        gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, mesh.indices.size() * sizeof(uint16_t), mesh.indices.data(),
                      GL_STATIC_DRAW);
        meshIndexCount[k] = static_cast<GLsizei>(mesh.indices.size());
        // Instance attributes point into instanceVbo; their offsets are set per draw because
        // ES 3.0 has no base-instance draw.
        for (GLuint a = 2; a <= 6; ++a) {
            gl.EnableVertexAttribArray(a);
            gl.VertexAttribDivisor(a, 1);
        }
    }

    // The corners zigzag, bottom pair first and then the top pair, because they are drawn as a
    // triangle strip; listing them around the edge would fold the square.
    const float corners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    gl.GenVertexArrays(1, &shadowVao);
    gl.GenBuffers(1, &shadowCornerVbo);
    gl.GenBuffers(1, &shadowInstanceVbo);
    gl.BindVertexArray(shadowVao);
    gl.BindBuffer(GL_ARRAY_BUFFER, shadowCornerVbo);
    gl.BufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
    gl.EnableVertexAttribArray(0);
    gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, Offset(0));
    // Attribute 0 keeps pointing at the corner buffer after this bind, since each attribute
    // remembers its own buffer.
    gl.BindBuffer(GL_ARRAY_BUFFER, shadowInstanceVbo);
    gl.EnableVertexAttribArray(1);
    gl.VertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, kShadowFloats * sizeof(float), Offset(0));
    // A divisor of 1 moves to the next blob once per instance, so the four corners share one
    // record.
    gl.VertexAttribDivisor(1, 1);
    gl.EnableVertexAttribArray(2);
    gl.VertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, kShadowFloats * sizeof(float), Offset(4 * sizeof(float)));
    gl.VertexAttribDivisor(2, 1);
    // Unbinding keeps later index buffer binds from being recorded in this vertex array.
    gl.BindVertexArray(0);
}

// Sets up the single vertex format shared by the interface programs and creates both textures.
// Neither texture has storage yet; UploadFontPages and UploadSpriteTable allocate it on the first
// drawn frame.
void Renderer::CreateUiBuffers() {
    gl.GenVertexArrays(1, &uiVao);
    gl.GenBuffers(1, &uiVbo);
    gl.GenBuffers(1, &uiIbo);
    gl.BindVertexArray(uiVao);
    gl.BindBuffer(GL_ARRAY_BUFFER, uiVbo);
    // This binding is stored in uiVao, and Render relies on it when it uploads indices with only
    // the vertex array bound.
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo);
    struct Attribute {
        GLint size;
        size_t offset;
    };
    // The position in this list is the attribute location in kUiVertex, and the sizes must match
    // the vector types declared there.
    const Attribute attributes[] = {
        {3, offsetof(UiVertex, position)}, {2, offsetof(UiVertex, local)}, {2, offsetof(UiVertex, uv)},
        {4, offsetof(UiVertex, color)},    {4, offsetof(UiVertex, color2)}, {4, offsetof(UiVertex, a)},
        {4, offsetof(UiVertex, b)},        {4, offsetof(UiVertex, c)},
    };
    for (GLuint i = 0; i < 8; ++i) {
        gl.EnableVertexAttribArray(i);
        gl.VertexAttribPointer(i, attributes[i].size, GL_FLOAT, GL_FALSE, sizeof(UiVertex), Offset(attributes[i].offset));
    }
    gl.BindVertexArray(0);

    gl.GenTextures(1, &fontTexture);
    gl.BindTexture(GL_TEXTURE_2D_ARRAY, fontTexture);
    // The default minifying filter expects mipmaps. None are uploaded, so leaving it in place
    // would make the texture incomplete.
    gl.TexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.GenTextures(1, &spriteTexture);
    gl.BindTexture(GL_TEXTURE_2D, spriteTexture);
    // Float textures cannot be filtered in ES 3.0; the shader reads exact texels anyway.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// Does all the work of a frame in three stages: camera and matrices, then filling and uploading
// the buffers, then the passes. It can be called again with another size, as everything that
// depends on the size is worked out anew.
void Renderer::Render(const RenderFrame& frame, glm::ivec2 drawableSize) {
    // Cleared ahead of the early return, so a minimised window reports zeros and not the figures
    // of the last visible frame.
    stats = RenderStats();
    drawable = drawableSize;
    if (drawable.x <= 0 || drawable.y <= 0) return;  // minimised

    const RenderCamera& cam = frame.camera;
    cameraPosition = cam.position;
    // Local +Z is forward, +Y up and +X right, in keeping with the left-handed matrices below.
    cameraForward = cam.rotation * glm::vec3(0, 0, 1);
    cameraUp = cam.rotation * glm::vec3(0, 1, 0);
    cameraRight = cam.rotation * glm::vec3(1, 0, 0);
    float aspect = static_cast<float>(drawable.x) / static_cast<float>(drawable.y);
    // Both planes are kept usable: a near plane of 0.3 with a far plane of 0.1 ends up as 0.3 and
    // 0.6. A near plane of zero, or equal planes, would break the projection.
    float nearPlane = std::max(cam.nearPlane, 1e-3f);
    float farPlane = std::max(cam.farPlane, nearPlane * 2.0f);
    // The NO variant maps depth to -1 to 1, the clip range of OpenGL ES. Clamping the angle keeps
    // its half well below 90 degrees, where the tangent has no limit.
    glm::mat4 projection = glm::perspectiveLH_NO(glm::radians(std::clamp(cam.fieldOfViewDeg, 1.0f, 170.0f)), aspect,
                                                 nearPlane, farPlane);
    glm::mat4 view = glm::lookAtLH(cameraPosition, cameraPosition + cameraForward, cameraUp);
    viewProj = projection * view;
    // The height in pixels of one world unit at distance 1. With 1080 rows and a 60 degree view,
    // projection[1][1] is about 1.732 and the result about 935; it helps DetailFor choose a mesh.
    pixelsPerUnitAtOne = 0.5f * static_cast<float>(drawable.y) * projection[1][1];
    // The interface's own fit, so the picture sits exactly where the hit test looks.
    const UiScreenFit fit = UiScreenFit::For(drawable.x, drawable.y);
    // Read from right to left: scale the reference pixels, shift them by the offset, then map
    // window pixels with y downwards to clip space. With scale 2 and offset (100, 0), the point
    // (10, 20) lands on pixel (120, 40).
    screenMatrix = glm::ortho(0.0f, static_cast<float>(drawable.x), static_cast<float>(drawable.y), 0.0f, -1.0f, 1.0f) *
                   glm::translate(glm::mat4(1.0f), glm::vec3(fit.offset, 0.0f)) *
                   glm::scale(glm::mat4(1.0f), glm::vec3(fit.scale, fit.scale, 1.0f));

    // Clearing keeps the allocated memory, so a steady scene stops allocating after its first
    // frames.
    uiVertices.clear();
    uiIndices.clear();
    uiSegments.clear();
    // Segments are drawn in the order they are emitted within a phase, so these two calls also
    // settle which quads cover which.
    BuildWorldUi(frame);
    BuildScreenUi(frame);
    PrepareInstances(frame);
    // Must follow both Build calls: laying out text bakes glyphs at first use, and an earlier
    // upload would leave the new ones out of this frame.
    UploadFontPages();
    UploadSpriteTable();
    if (!uiVertices.empty()) {
        // The whole buffer is specified again each frame, which lets the driver hand out fresh
        // memory and not wait for draws still reading the old contents.
        gl.BindBuffer(GL_ARRAY_BUFFER, uiVbo);
        gl.BufferData(GL_ARRAY_BUFFER, uiVertices.size() * sizeof(UiVertex), uiVertices.data(), GL_STREAM_DRAW);
        // The element buffer target belongs to the bound vertex array, so uiVao has to be bound
        // for this upload to reach uiIbo.
        gl.BindVertexArray(uiVao);
        gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, uiIndices.size() * sizeof(uint32_t), uiIndices.data(), GL_STREAM_DRAW);
        gl.BindVertexArray(0);
    }

    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.Viewport(0, 0, drawable.x, drawable.y);
    // Clearing obeys the colour and depth masks. A depth mask left off would keep the previous
    // frame's depth values.
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.DepthMask(GL_TRUE);
    gl.ClearColor(frame.clearColor.r, frame.clearColor.g, frame.clearColor.b, 1.0f);
    gl.ClearDepthf(1.0f);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Premultiplied colour; the framebuffer's alpha stays opaque so compositors show no holes.
    gl.BlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);

    gl.UseProgram(meshProgram.Id());
    gl.UniformMatrix4fv(meshViewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    // The tiny downward term prevents a division by zero: a light direction of (0, 0, 0) turns
    // into a light from straight above, (0, 1, 0).
    glm::vec3 toLight = -glm::normalize(frame.light.direction + glm::vec3(0.0f, -1e-6f, 0.0f));
    gl.Uniform3fv(meshToLight, 1, glm::value_ptr(toLight));
    gl.Uniform3fv(meshLightColor, 1, glm::value_ptr(frame.light.color));
    gl.Uniform3fv(meshAmbient, 1, glm::value_ptr(frame.light.ambient));
    // Opaque meshes go first and fill the depth buffer, against which the shadows, markers and
    // blended meshes that follow are tested.
    DrawMeshes(frame, false);
    DrawShadows();
    DrawUiSegments(Phase::Ground);
    // The shadow and ground passes may have switched programs. The mesh uniforms set above are
    // kept by the program object and need no second upload.
    gl.UseProgram(meshProgram.Id());
    DrawMeshes(frame, true);
    DrawUiSegments(Phase::World);
    DrawUiSegments(Phase::Screen);

    // Leaves blending and depth testing off and depth writes on, so later GL users and the next
    // clear start from a known state.
    gl.BindVertexArray(0);
    gl.Disable(GL_BLEND);
    gl.Disable(GL_DEPTH_TEST);
    gl.DepthMask(GL_TRUE);
    stats.meshInstances = static_cast<int>(frame.meshes.size());
    stats.uiQuads = static_cast<int>(uiVertices.size() / 4);
    stats.fontPages = fonts.PageCount();
}

// Gives each mesh instance a bucket, sorts by bucket, and lays the instances out so that each
// bucket is one contiguous run that DrawMeshes can draw in a single call. Blob shadows are
// collected on the same walk.
void Renderer::PrepareInstances(const RenderFrame& frame) {
    std::fill(std::begin(bucketCount), std::end(bucketCount), 0);
    // Within a draw, blended instances go far to near so they layer correctly. Opaque ones keep
    // the scene's order: touching faces of two parts then always resolve the same way, where a
    // depth order would flip them as the camera moves.
    sortKeys.resize(frame.meshes.size());
    for (size_t i = 0; i < frame.meshes.size(); ++i) {
        const MeshInstance& m = frame.meshes[i];
        // Alpha of 0.999 and above counts as opaque, so such parts write depth and are drawn
        // without blending.
        const bool transparent = m.color.a < 0.999f;
        // A negative determinant means the matrix mirrors the mesh, as a scale of (-1, 1, 1) does,
        // and its triangles then wind the other way.
        const bool mirrored = glm::determinant(glm::mat3(m.world)) < 0.0f;
        // Distance along the view direction, not the straight line to the camera; it is negative
        // for objects behind the camera.
        const float depth = glm::dot(glm::vec3(m.world[3]) - cameraPosition, cameraForward);
        const PrimitiveDetail detail = DetailFor(m.kind, m.world, depth, pixelsPerUnitAtOne);
        const int mesh = static_cast<int>(m.kind) * kPrimitiveDetailLevels + static_cast<int>(detail);
        // Four buckets per mesh: add 2 for blended and 1 for mirrored. A blended, mirrored
        // instance of mesh 3 goes to bucket 15. DrawMeshes repeats this formula, so the two must
        // change together.
        const int bucket = std::clamp(mesh * 4 + (transparent ? 2 : 0) + (mirrored ? 1 : 0), 0, kBuckets - 1);
        ++bucketCount[bucket];
        uint32_t order32 = static_cast<uint32_t>(i);
        if (transparent) {
            uint32_t bits;
            std::memcpy(&bits, &depth, sizeof bits);
            // Makes unsigned comparison agree with float order: -1.0 becomes 0x407FFFFF, 1.0
            // becomes 0xBF800000 and 2.0 becomes 0xC0000000. Inverting the result afterwards puts
            // the farthest instance first.
            const uint32_t nearFirst = (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);  // float order as integers
            order32 = ~nearFirst;
        }
        // The bucket fills the upper 32 bits and therefore outranks depth. The scene index is kept
        // beside the key, both to find the instance again and to break ties between equal depths.
        sortKeys[i] = {(static_cast<uint64_t>(bucket) << 32) | order32, static_cast<uint32_t>(i)};
    }
    std::sort(sortKeys.begin(), sortKeys.end());
    int running = 0;
    for (int k = 0; k < kBuckets; ++k) {
        // A running sum gives each bucket its first slot: counts of 2, 0 and 3 give starts of 0, 2
        // and 2.
        bucketStart[k] = running;
        running += bucketCount[k];
    }
    instanceData.resize(frame.meshes.size() * kInstanceFloats);
    shadowData.clear();
    for (size_t slot = 0; slot < sortKeys.size(); ++slot) {
        const MeshInstance& m = frame.meshes[sortKeys[slot].second];
        float* out = &instanceData[slot * kInstanceFloats];
        // glm stores matrices column by column, so the sixteen floats arrive as aWorld0 to aWorld3
        // without a transpose.
        std::memcpy(out, glm::value_ptr(m.world), 16 * sizeof(float));
        std::memcpy(out + 16, glm::value_ptr(m.color), 4 * sizeof(float));
        // The instance data is already written at this point, so skipping the rest drops only the
        // shadow.
        if (!m.castsBlobShadow || m.shadowRadius <= 0.0f) continue;
        // The blob fades and widens as the object's lowest point rises above the ground.
        glm::vec3 centre(m.world[3]);
        // Half of the local height: capsules and cylinders are taken as two units tall, the other
        // kinds as one.
        float halfHeight = (m.kind == PrimitiveKind::Capsule || m.kind == PrimitiveKind::Cylinder) ? 1.0f : 0.5f;
        // Adds up how far each local axis reaches vertically, which also covers tilted objects. An
        // upright cube of scale 2 centred at y 3 has an extent of 1, so over ground at 0 its
        // elevation is 2.
        float extentY = std::abs(m.world[1].y) * halfHeight + (std::abs(m.world[0].y) + std::abs(m.world[2].y)) * 0.5f;
        float elevation = std::max(centre.y - extentY - frame.groundHeight, 0.0f);
        // At an elevation of 2 an opaque object gets 0.45 * 0.667, about 0.3. The lower clamp
        // takes hold from 5.1 upwards, so high objects keep a faint shadow of 0.0675.
        float strength = 0.45f * std::clamp(1.0f - elevation / 6.0f, 0.15f, 1.0f) * std::clamp(m.color.a, 0.0f, 1.0f);
        // The blob lies 0.01 above the ground height to keep off the surface, and its radius grows
        // by 8 percent per unit of elevation.
        const float blob[kShadowFloats] = {centre.x, frame.groundHeight + 0.01f, centre.z,
                                           m.shadowRadius * (1.0f + elevation * 0.08f), strength};
        shadowData.insert(shadowData.end(), std::begin(blob), std::end(blob));
    }
    // With nothing to upload the buffer keeps its old contents, which does no harm because
    // DrawMeshes and DrawShadows return early on empty input.
    if (!instanceData.empty()) {
        gl.BindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        gl.BufferData(GL_ARRAY_BUFFER, instanceData.size() * sizeof(float), instanceData.data(), GL_STREAM_DRAW);
    }
    if (!shadowData.empty()) {
        gl.BindBuffer(GL_ARRAY_BUFFER, shadowInstanceVbo);
        gl.BufferData(GL_ARRAY_BUFFER, shadowData.size() * sizeof(float), shadowData.data(), GL_STREAM_DRAW);
    }
    stats.shadowBlobs = static_cast<int>(shadowData.size() / kShadowFloats);
}

// Draws either the opaque or the blended half of the buckets. It expects PrepareInstances to have
// run for the same frame and the mesh program to be in use with its uniforms set.
void Renderer::DrawMeshes(const RenderFrame& frame, bool transparent) {
    if (frame.meshes.empty()) return;
    gl.Enable(GL_DEPTH_TEST);
    gl.DepthFunc(GL_LESS);
    // Blended meshes test depth but do not write it; otherwise a near pane would hide blended
    // things drawn after it further back.
    gl.DepthMask(transparent ? GL_FALSE : GL_TRUE);
    gl.Enable(GL_CULL_FACE);
    gl.CullFace(GL_BACK);
    if (transparent) gl.Enable(GL_BLEND);
    else gl.Disable(GL_BLEND);
    const size_t stride = kInstanceFloats * sizeof(float);
    // Despite its name, kind runs over the combined index of primitive kind and detail level.
    for (int kind = 0; kind < kMeshes; ++kind) {
        for (int mirrored = 0; mirrored < 2; ++mirrored) {
            int bucket = kind * 4 + (transparent ? 2 : 0) + mirrored;
            if (bucketCount[bucket] == 0) continue;
            // Outward faces turn clockwise on screen in this left-handed view; a mirroring
            // world matrix flips that.
            gl.FrontFace(mirrored ? GL_CCW : GL_CW);
            gl.BindVertexArray(meshVao[kind]);
            // Needed before the pointer calls, which take their data from whichever array buffer
            // is bound at the time.
            gl.BindBuffer(GL_ARRAY_BUFFER, instanceVbo);
            // Shifting the attribute offsets stands in for a base instance: a bucket starting at
            // slot 10 reads from byte 800.
            size_t base = static_cast<size_t>(bucketStart[bucket]) * stride;
            for (GLuint column = 0; column < 4; ++column)
                gl.VertexAttribPointer(2 + column, 4, GL_FLOAT, GL_FALSE, stride, Offset(base + column * 16));
            gl.VertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, stride, Offset(base + 64));
            gl.DrawElementsInstanced(GL_TRIANGLES, meshIndexCount[kind], GL_UNSIGNED_SHORT, Offset(0),
                                     bucketCount[bucket]);
            ++stats.drawCalls;
            // Three indices make one triangle, counted once for each instance drawn.
            stats.meshTriangles += meshIndexCount[kind] / 3 * bucketCount[bucket];
        }
    }
    // The quads drawn later can face either way, so culling must not stay on for them.
    gl.Disable(GL_CULL_FACE);
    gl.FrontFace(GL_CCW);
}

// Draws the collected blobs in one instanced call. The blend factors come from Render, and culling
// is already off after the opaque mesh pass.
void Renderer::DrawShadows() {
    if (shadowData.empty()) return;
    gl.UseProgram(shadowProgram.Id());
    gl.UniformMatrix4fv(shadowViewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    gl.Enable(GL_DEPTH_TEST);
    gl.DepthFunc(GL_LEQUAL);
    // Without depth writes, overlapping blobs both darken the ground, and a blob cannot hide a
    // marker drawn after it.
    gl.DepthMask(GL_FALSE);
    gl.Enable(GL_BLEND);
    gl.Enable(GL_POLYGON_OFFSET_FILL);
    // A negative offset pulls the blobs towards the viewer in depth, so they win against the
    // nearly coplanar ground and do not flicker.
    gl.PolygonOffset(-1.0f, -2.0f);
    gl.BindVertexArray(shadowVao);
    gl.DrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(shadowData.size() / kShadowFloats));
    ++stats.drawCalls;
    gl.Disable(GL_POLYGON_OFFSET_FILL);
}

// Draws the segments of one phase in the order they were emitted. Programs are built on first
// need, and state is only touched when the phase has something to draw.
void Renderer::DrawUiSegments(Phase phase) {
    bool any = false;
    for (const UiSegment& s : uiSegments) any = any || s.phase == phase;
    if (!any) return;
    // Font pages sit on texture unit 0 and the sprite table on unit 1, as the sampler uniforms
    // below say. Unit 0 is made active again afterwards.
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D_ARRAY, fontTexture);
    gl.ActiveTexture(GL_TEXTURE1);
    gl.BindTexture(GL_TEXTURE_2D, spriteTexture);
    gl.ActiveTexture(GL_TEXTURE0);
    const glm::mat4& matrix = phase == Phase::Screen ? screenMatrix : viewProj;
    gl.BindVertexArray(uiVao);
    gl.Enable(GL_BLEND);
    gl.DepthMask(GL_FALSE);
    gl.DepthFunc(GL_LEQUAL);
    if (phase == Phase::Ground) {
        gl.Enable(GL_POLYGON_OFFSET_FILL);
        gl.PolygonOffset(-1.0f, -4.0f);  // above the blob shadows
    }
    // Starts unbound in each call, because other programs were in use since and each phase may
    // need a different matrix.
    int bound = -1;
    for (const UiSegment& s : uiSegments) {
        if (s.phase != phase) continue;
        if (s.program != bound) {
            // A program that failed once is skipped silently from then on, so its error is logged
            // once and the other segments still appear.
            if (!uiPrograms[s.program].Id()) {
                if (uiProgramFailed[s.program]) continue;
                std::string error;
                if (!BuildUiProgram(s.program, error)) {
                    spdlog::error("{}; those interface elements are left out", error);
                    continue;
                }
            }
            bound = s.program;
            const UiUniforms& u = uiUniforms[bound];
            gl.UseProgram(uiPrograms[bound].Id());
            gl.Uniform1i(u.font, 0);
            gl.Uniform1i(u.sprites, 1);
            gl.Uniform1f(u.fieldPerPixel, fonts.FieldPerPixel());
            gl.Uniform1f(u.atlasSize, static_cast<float>(fonts.Options().pageSize));
            gl.UniformMatrix4fv(u.matrix, 1, GL_FALSE, glm::value_ptr(matrix));
        }
        if (s.depthTest) gl.Enable(GL_DEPTH_TEST);
        else gl.Disable(GL_DEPTH_TEST);
        // The offset is in bytes: a segment starting at index 12 begins at byte 48 of the index
        // buffer.
        gl.DrawElements(GL_TRIANGLES, static_cast<GLsizei>(s.indexCount), GL_UNSIGNED_INT,
                        Offset(s.firstIndex * sizeof(uint32_t)));
        ++stats.drawCalls;
    }
    gl.Disable(GL_POLYGON_OFFSET_FILL);
}

// Brings the texture array up to date with the atlas. When pages were added it allocates a larger
// array and sends each page in full; otherwise it sends only the rows that changed.
void Renderer::UploadFontPages() {
    const int size = fonts.Options().pageSize;
    const int pages = fonts.PageCount();
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D_ARRAY, fontTexture);
    // Pages hold one byte per pixel with no padding. The default alignment of 4 would misread the
    // rows of any page whose width is not a multiple of four.
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    int first = 0, end = 0;
    // The second test covers the first call, when there may be no page yet; one empty layer is
    // then allocated so the sampler has storage.
    if (pages > fontLayersAllocated || fontLayersAllocated == 0) {
        // Growing a texture array means a new allocation: upload every page again.
        fontLayersAllocated = std::max(pages, 1);
        gl.TexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_R8, size, size, fontLayersAllocated, 0, GL_RED, GL_UNSIGNED_BYTE,
                      nullptr);
        for (int p = 0; p < pages; ++p) {
            // The reported row range goes unused here, because the whole page is sent.
            fonts.TakeDirtyRows(p, first, end);
            gl.TexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, p, size, size, 1, GL_RED, GL_UNSIGNED_BYTE,
                             fonts.PagePixels(p).data());
        }
        return;
    }
    for (int p = 0; p < pages; ++p) {
        if (!fonts.TakeDirtyRows(p, first, end)) continue;
        // The end row is exclusive, so rows 10 to 14 mean four rows, and the source pointer skips
        // ten full rows to match.
        gl.TexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, first, p, size, end - first, 1, GL_RED, GL_UNSIGNED_BYTE,
                         fonts.PagePixels(p).data() + static_cast<size_t>(first) * size);
    }
}

// Rebuilds the whole table, but only when the library's revision differs from the one last
// uploaded.
void Renderer::UploadSpriteTable() {
    if (spriteRevisionUploaded == sprites.Revision()) return;
    spriteRevisionUploaded = sprites.Revision();
    // Must agree with the fixed numbers in the Sprite shader, which looks for layer 300 at column
    // 220 of row 1, that is (300 % 256) * 5 and 300 / 256.
    const int width = SpriteLibrary::kLayersPerRow * SpriteLibrary::kTexelsPerLayer;
    const int rows = std::max(sprites.TableRows(), 1);
    // The upload reads complete rows, so a table that ends partway through a row, or is empty, is
    // filled up with zeros.
    std::vector<float> texels(static_cast<size_t>(width) * rows * 4, 0.0f);
    std::copy(sprites.LayerTable().begin(), sprites.LayerTable().end(), texels.begin());
    gl.ActiveTexture(GL_TEXTURE1);
    gl.BindTexture(GL_TEXTURE_2D, spriteTexture);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, width, rows, 0, GL_RGBA, GL_FLOAT, texels.data());
    gl.ActiveTexture(GL_TEXTURE0);
}

// Adds four vertices and six indices, and either extends the last segment or opens a new one when
// phase, depth test or program differs.
void Renderer::EmitQuad(const Quad& quad, bool depthTest) {
    uint32_t base = static_cast<uint32_t>(uiVertices.size());
    for (int i = 0; i < 4; ++i)
        uiVertices.push_back({quad.corners[i], quad.local[i], quad.uv[i], quad.color[i], quad.color2, quad.a, quad.b, quad.c});
    // Corners come in order around the quad, so both triangles share the diagonal from corner 0 to
    // corner 2.
    const uint32_t pattern[6] = {0, 1, 2, 0, 2, 3};
    // The fill is only worked out where it cuts something off (a method and an amount below one).
    const int mode = std::clamp(static_cast<int>(quad.a.x + 0.5f), 0, kUiPrograms / 2 - 1);
    // A full amount goes to the cheaper build even if a method is set, since FillCoverage would
    // return 1 for it anyway.
    const bool filled = static_cast<int>(quad.a.y + 0.5f) != 0 && quad.a.z < 1.0f;
    const int program = mode * 2 + (filled ? 1 : 0);
    // Only the last segment is compared. Joining an earlier matching one would save a draw but
    // move this quad beneath others emitted in between.
    if (uiSegments.empty() || uiSegments.back().phase != currentPhase || uiSegments.back().depthTest != depthTest ||
        uiSegments.back().program != program) {
        UiSegment segment;
        segment.firstIndex = uiIndices.size();
        segment.phase = currentPhase;
        segment.depthTest = depthTest;
        segment.program = program;
        uiSegments.push_back(segment);
    }
    for (uint32_t i : pattern) uiIndices.push_back(base + i);
    uiSegments.back().indexCount += 6;
}

// Emits the quads placed in the world: ground markers in their own phase, then trails, effects and
// canvases. Effects and canvases are sorted separately, so a canvas is drawn after the effects
// even if it is farther away.
void Renderer::BuildWorldUi(const RenderFrame& frame) {
    currentPhase = Phase::Ground;
    for (const GroundMarker& marker : frame.groundMarkers) {
        glm::quat turn = glm::angleAxis(marker.rotationDeg * kDegToRad, glm::vec3(0, 1, 0));
        CanvasSpace space;
        space.world = true;
        space.depthTest = true;
        space.origin = marker.position;
        space.right = turn * glm::vec3(1, 0, 0);
        space.down = turn * glm::vec3(0, 0, -1);  // the sprite's top points along +Z
        // The two axes have unit length here, so command sizes are world units; a marker of size 2
        // reaches from -1 to 1 around its position.
        float s = marker.size;
        EmitCommand(UiCommand::Rect(-s * 0.5f, -s * 0.5f, s, s, marker.color, marker.sprite), space);
    }

    currentPhase = Phase::World;
    for (const TrailStrip& trail : frame.trails) EmitTrail(trail);

    auto distance = [&](const glm::vec3& p) { return glm::dot(p - cameraPosition, cameraForward); };
    // Blended things read right only when drawn far to near.
    order.resize(frame.effects.size());
    // Sorting indices leaves the frame untouched and avoids moving the larger records; the order
    // buffer is reused for the canvases below.
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return distance(frame.effects[a].position) > distance(frame.effects[b].position);
    });
    for (size_t i : order) EmitEffect(frame.effects[i]);

    order.resize(frame.worldCanvases.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return distance(frame.worldCanvases[a].position) > distance(frame.worldCanvases[b].position);
    });
    for (size_t i : order) {
        const WorldCanvas& canvas = frame.worldCanvases[i];
        // A canvas that faces the camera borrows the camera's axes, and its own rotation is then
        // ignored.
        glm::vec3 right = canvas.faceCamera ? cameraRight : canvas.rotation * glm::vec3(1, 0, 0);
        glm::vec3 up = canvas.faceCamera ? cameraUp : canvas.rotation * glm::vec3(0, 1, 0);
        CanvasSpace space;
        space.world = true;
        space.depthTest = canvas.depthTest;
        space.origin = canvas.position;
        // Turns canvas pixels into world units: at 0.01 units per pixel a rect 200 wide spans 2
        // units.
        space.right = right * canvas.unitsPerPixel;
        space.down = -up * canvas.unitsPerPixel;
        // Commands keep their listed order, so later ones in a canvas cover earlier ones.
        for (const UiCommand& command : canvas.commands) EmitCommand(command, space);
    }
}

void Renderer::BuildScreenUi(const RenderFrame& frame) {
    currentPhase = Phase::Screen;
    CanvasSpace space;  // reference pixels; the screen matrix fits them into the window
    for (const UiCommand& command : frame.screenUi) EmitCommand(command, space);
}

// Splits commands into text and everything else; for text, the command's own rect is both the
// layout area and the frame for turn and fill.
void Renderer::EmitCommand(const UiCommand& command, const CanvasSpace& space) {
    if (command.kind == UiCommand::Kind::Text) {
        TextStyle style;
        style.fontSize = command.fontSize;
        style.color = command.color;
        style.outlineColor = command.outlineColor;
        style.outlineWidth = command.outlineWidth;
        style.alignH = command.alignH;
        style.alignV = command.alignV;
        EmitText(command, space, command.text, glm::vec2(command.x, command.y),
                 glm::vec2(command.width, command.height), style);
        return;
    }
    EmitRect(command, space);
}

namespace {

// Maps a canvas point onto the plane spanned by right and down. Any scale is already contained in
// the lengths of those two vectors.
glm::vec3 Place(const glm::vec3& origin, const glm::vec3& right, const glm::vec3& down, glm::vec2 p) {
    return origin + right * p.x + down * p.y;
}

}  // namespace

// Draws a plain colour box, a sprite, or a magenta box for a sprite name that is not found. A
// sprite can yield one quad for its shapes plus further quads for its glyph layers.
void Renderer::EmitRect(const UiCommand& command, const CanvasSpace& space) {
    float w = command.width, h = command.height;
    if (w <= 0.0f || h <= 0.0f || command.color.a <= 0.0f) return;
    Turn turn(command);
    const glm::vec2 canvas[4] = {{command.x, command.y}, {command.x + w, command.y}, {command.x + w, command.y + h},
                                 {command.x, command.y + h}};
    Quad quad;
    for (int i = 0; i < 4; ++i) {
        quad.corners[i] = Place(space.origin, space.right, space.down, turn(canvas[i]));
        // Measured before the turn, so fills and sprite shapes follow the rect's own axes however
        // it is rotated.
        quad.local[i] = canvas[i] - canvas[0];
        quad.uv[i] = glm::vec2(0.0f);
        quad.color[i] = command.color;
    }
    quad.c = glm::vec4(w, h, 0.0f, 0.0f);
    const SpriteLibrary::Sprite* sprite = command.sprite.empty() ? nullptr : sprites.Find(command.sprite);
    if (!command.sprite.empty() && !sprite) {
        // The insert succeeds only for a name not seen before, which limits the warning to one per
        // name and not one per frame.
        if (reportedSprites.insert(command.sprite).second)
            spdlog::warn("unknown sprite \"{}\": drawn as a magenta box", command.sprite);
        for (glm::vec4& c : quad.color) c = glm::vec4(glm::vec3(kMissingSpriteColor), command.color.a);
        quad.a = FillParams(kModeSolid, command);
        EmitQuad(quad, space.depthTest);
        return;
    }
    if (!sprite) {
        quad.a = FillParams(kModeSolid, command);
        EmitQuad(quad, space.depthTest);
        return;
    }
    // There is no return after this block: glyph layers are emitted next and so lie on top of the
    // shapes.
    if (sprite->shapeLayers > 0) {
        quad.a = FillParams(kModeSprite, command);
        // The order matches what the Sprite shader reads: first layer, layer count, mode, border.
        // Its loop ends after 32 layers, so further shape layers would not show.
        quad.b = glm::vec4(static_cast<float>(sprite->firstLayer), static_cast<float>(sprite->shapeLayers),
                           static_cast<float>(sprite->mode), sprite->border);
        quad.c = glm::vec4(w, h, sprite->size.x, sprite->size.y);
        EmitQuad(quad, space.depthTest);
    }
    // Glyph layers: the design point maps into the rect the same way the shader maps back.
    glm::vec2 rect(w, h), design = sprite->size;
    for (const SpriteLibrary::Layer& layer : sprite->glyphLayers) {
        glm::vec2 local;
        float scale;
        if (sprite->mode == SpriteLibrary::Mode::Fit) {
            // Keeps the proportions and centres the result. A 100 by 100 design in a 200 by 100
            // rect has scale 1 and a left margin of 50, so its centre (50, 50) lands at (100, 50).
            scale = std::min(rect.x / design.x, rect.y / design.y);
            local = (rect - design * scale) * 0.5f + layer.a * scale;
        } else if (sprite->mode == SpriteLibrary::Mode::Stretch) {
            // Only the position stretches per axis; the glyph itself takes the smaller factor and
            // keeps its shape.
            scale = std::min(rect.x / design.x, rect.y / design.y);
            local = layer.a * rect / design;
        } else {
            float b = sprite->border;
            // Borders shrink when two of them do not fit: a border of 20 in a rect 30 wide and 100
            // high gives a scale of 0.75.
            scale = b > 0.0f ? std::min(1.0f, std::min(rect.x, rect.y) / (2.0f * b)) : 1.0f;
            for (int axis = 0; axis < 2; ++axis) {
                float q = layer.a[axis], d = design[axis], r = rect[axis];
                // Points in a border keep their distance to the nearer edge, and the middle is
                // stretched. With design 100, border 20, rect 200 and scale 1, 90 goes to 190 and
                // 50 goes to 20 + 30 * 160 / 60 = 100.
                if (q < b) local[axis] = q * scale;
                else if (q > d - b) local[axis] = r - (d - q) * scale;
                else local[axis] = b * scale + (q - b) * (r - 2.0f * b * scale) / std::max(d - 2.0f * b, 1e-4f);
            }
        }
        TextStyle style;
        style.fontSize = layer.fontSize * scale;
        style.color = layer.fill * command.color;
        // The outline keeps its own colour and takes over only the command's alpha, whereas the
        // fill above is tinted by the full colour.
        style.outlineColor = layer.outline * glm::vec4(glm::vec3(1.0f), command.color.a);
        style.outlineWidth = layer.outlineWidth * scale;
        // The layout gets a point without an area, but the command is still passed along so that
        // the glyph turns about the sprite's pivot and shares its fill.
        EmitText(command, space, layer.text, glm::vec2(command.x, command.y) + local, glm::vec2(0.0f), style);
    }
}

// Lays out the text and emits one quad per glyph. The rect for layout and the command are separate
// arguments because a sprite's glyph layer is placed inside a larger command.
void Renderer::EmitText(const UiCommand& command, const CanvasSpace& space, const std::string& text,
                        glm::vec2 rectMin, glm::vec2 rectSize, const TextStyle& style) {
    if (text.empty() || style.fontSize <= 0.0f || style.color.a <= 0.0f) return;
    // The buffer is shared between calls, so the glyphs of the previous text have to go first.
    placed.clear();
    fonts.Layout(text, style.fontSize, rectMin, rectSize, style.alignH, style.alignV, placed);
    Turn turn(command);
    // Canvas units per atlas pixel: size 24 from a base size of 48 gives 0.5, and an outline of 2
    // becomes 4 atlas pixels, the unit the Text shader works in.
    float k = style.fontSize / fonts.Options().baseSize;
    // The distance field reaches only as far as its spread, so a wider outline is held half a
    // pixel inside that limit.
    float outline = std::min(style.outlineWidth / k, static_cast<float>(fonts.Options().spread) - 0.5f);
    Quad quad;
    quad.a = FillParams(kModeText, command);
    quad.c = glm::vec4(command.width, command.height, 0.0f, 0.0f);
    quad.color2 = style.outlineColor;
    for (glm::vec4& c : quad.color) c = style.color;
    glm::vec2 origin(command.x, command.y);
    for (const FontAtlas::PlacedGlyph& g : placed) {
        const glm::vec2 canvas[4] = {{g.min.x, g.min.y}, {g.max.x, g.min.y}, {g.max.x, g.max.y}, {g.min.x, g.max.y}};
        const glm::vec2 uv[4] = {{g.uvMin.x, g.uvMin.y}, {g.uvMax.x, g.uvMin.y}, {g.uvMax.x, g.uvMax.y}, {g.uvMin.x, g.uvMax.y}};
        for (int i = 0; i < 4; ++i) {
            quad.corners[i] = Place(space.origin, space.right, space.down, turn(canvas[i]));
            // Measured from the command's corner and not the glyph's, so a fill sweeps across the
            // whole text and does not restart at each letter.
            quad.local[i] = canvas[i] - origin;
            quad.uv[i] = uv[i];
        }
        // The page selects the layer of the font texture array. An outline of zero, including a
        // negative one raised to it, takes the shader's shorter branch.
        quad.b = glm::vec4(static_cast<float>(g.page), std::max(outline, 0.0f), 0.0f, 0.0f);
        EmitQuad(quad, space.depthTest);
    }
}

// Emits one square centred on the effect, facing the camera or lying flat along world x and z. The
// uv runs from -1 to 1, so the shader can use its length as the distance from the centre.
void Renderer::EmitEffect(const BillboardEffect& effect) {
    if (effect.size <= 0.0f || effect.color.a <= 0.0f) return;
    glm::vec3 right = effect.groundAligned ? glm::vec3(1, 0, 0) : cameraRight;
    glm::vec3 up = effect.groundAligned ? glm::vec3(0, 0, 1) : cameraUp;
    float half = effect.size * 0.5f;
    Quad quad;
    const glm::vec2 corners[4] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
    for (int i = 0; i < 4; ++i) {
        quad.corners[i] = effect.position + right * (corners[i].x * half) + up * (corners[i].y * half);
        quad.uv[i] = corners[i];
        quad.local[i] = glm::vec2(0.0f);
        quad.color[i] = effect.color;
    }
    // Method 0 and amount 1 mean no fill, so the quad uses the effect program without it, and the
    // zeroed local coordinates are not needed.
    quad.a = glm::vec4(kModeEffect, 0, 1, 0);
    // The shader rounds the kind back to an integer and compares it with 0, 1 and 2, so the
    // numbering of the enum matters.
    quad.b = glm::vec4(static_cast<float>(effect.kind), effect.age, effect.seed, 0.0f);
    EmitQuad(quad, true);
}

// Builds a ribbon through the points, one quad per stretch, turned towards the camera and fading
// out towards the first point.
void Renderer::EmitTrail(const TrailStrip& trail) {
    size_t n = trail.points.size();
    // Two points are the minimum for a stretch, and the test also keeps n - 1 from being zero in
    // the alpha divisions below.
    if (n < 2 || trail.width <= 0.0f || trail.color.a <= 0.0f) return;
    // Takes the direction from the neighbours on both sides, or from one side at the ends, and
    // crosses it with the way to the camera to get half the width as an offset.
    auto side = [&](size_t i) {
        glm::vec3 tangent = trail.points[std::min(i + 1, n - 1)] - trail.points[i > 0 ? i - 1 : 0];
        glm::vec3 toCamera = cameraPosition - trail.points[i];
        glm::vec3 s = glm::cross(tangent, toCamera);
        float length = glm::length(s);
        // Seen end-on the ribbon has no good side; the camera's right keeps it visible.
        s = length > 1e-6f ? s / length : cameraRight;
        return s * (trail.width * 0.5f);
    };
    Quad quad;
    quad.a = glm::vec4(kModeSolid, 0, 1, 0);
    // Neighbouring quads share the same side vector at their common point, so the ribbon has no
    // gaps at bends.
    glm::vec3 previousSide = side(0);
    for (size_t i = 0; i + 1 < n; ++i) {
        glm::vec3 nextSide = side(i + 1);
        // Alpha grows with the point's index: for five points and a colour alpha of 0.8, point 1
        // gets 0.2 and point 4 the full 0.8.
        float a0 = trail.color.a * static_cast<float>(i) / static_cast<float>(n - 1);
        float a1 = trail.color.a * static_cast<float>(i + 1) / static_cast<float>(n - 1);
        quad.corners[0] = trail.points[i] + previousSide;
        quad.corners[1] = trail.points[i + 1] + nextSide;
        quad.corners[2] = trail.points[i + 1] - nextSide;
        quad.corners[3] = trail.points[i] - previousSide;
        glm::vec3 rgb(trail.color);
        quad.color[0] = quad.color[3] = glm::vec4(rgb, a0);
        quad.color[1] = quad.color[2] = glm::vec4(rgb, a1);
        for (int c = 0; c < 4; ++c) quad.local[c] = quad.uv[c] = glm::vec2(0.0f);
        EmitQuad(quad, true);
        previousSide = nextSide;
    }
}

// Reads back the picture at the size given to the last Render call. Call it before the buffers are
// swapped, as the back buffer's contents are not guaranteed afterwards; it also waits for the GPU
// to finish.
Image Renderer::ReadPixels() {
    Image image(drawable.x, drawable.y);
    // Stops before any GL call when the size holds no pixels, as with a minimised window.
    if (image.Empty()) return image;
    gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
    gl.ReadPixels(0, 0, drawable.x, drawable.y, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
    // GL's rows start at the bottom; images are viewed from the top.
    size_t row = static_cast<size_t>(drawable.x) * 4;
    std::vector<uint8_t> swap(row);
    // Swaps rows from both ends towards the middle. With five rows it exchanges 0 with 4 and 1
    // with 3, and row 2 stays where it is.
    for (int y = 0; y < drawable.y / 2; ++y) {
        uint8_t* top = &image.pixels[static_cast<size_t>(y) * row];
        uint8_t* bottom = &image.pixels[static_cast<size_t>(drawable.y - 1 - y) * row];
        std::memcpy(swap.data(), top, row);
        std::memcpy(top, bottom, row);
        std::memcpy(bottom, swap.data(), row);
    }
    return image;
}

// Carries the same timing rule as ReadPixels; the result and any error text come from WritePng.
bool Renderer::SaveScreenshot(const std::string& path, std::string& error) {
    return ReadPixels().WritePng(path, error);
}

}  // namespace platform
