/*
 * Builds little-endian .3ds byte streams from nested chunk helpers and checks what parse3ds and
 * read3ds make of them. Every helper wraps its body with chunk(), so a test composes a file as
 * file(object(name, mesh(...))) and the lengths stay consistent at each level. The tests cover
 * objects becoming layers, meshes appended with shifted vertex indices, mapping coordinates, face
 * material groups, truncated and deeply nested input, and the message and model state left after
 * each failure.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "model/readers.h"
#include "tests/byte_writer.h"

namespace {

// Names are stored zero-terminated, which is how object() and materialGroup() lay out the name
// ahead of their other bytes.
void putName(Bytes& b, const std::string& name) {
  b.insert(b.end(), name.begin(), name.end());
  b.push_back(0);
}
Bytes join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}
Bytes chunk(uint16_t id, const Bytes& body) {
  Bytes b;
  put16le(b, id);
  // The stored length counts the 6-byte header (16-bit id plus 32-bit length) as well as the body,
  // so an empty body gives 6.
  put32le(b, static_cast<uint32_t>(body.size() + 6));
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

Bytes vertexList(int n) {  // n vertices at (i, 10 + i, 20 + i)
  Bytes b;
  // A 16-bit count comes first, then three floats per vertex, so vertexList(4) has a body of 2 +
  // 48 bytes.
  put16le(b, n);
  for (int i = 0; i < n; ++i) {
    putFloatLe(b, float(i));
    putFloatLe(b, float(10 + i));
    putFloatLe(b, float(20 + i));
  }
  return chunk(0x4110, b);
}
Bytes mappingList(int n) {  // entry i is (i / 10, i / 100)
  Bytes b;
  put16le(b, n);
  for (int i = 0; i < n; ++i) {
    putFloatLe(b, float(i) / 10);
    putFloatLe(b, float(i) / 100);
  }
  return chunk(0x4140, b);
}
Bytes materialGroup(const std::string& name, std::initializer_list<int> faces) {
  Bytes b;
  putName(b, name);
  // After the name come a 16-bit count and one 16-bit index per face of the enclosing face list.
  put16le(b, static_cast<uint32_t>(faces.size()));
  for (int f : faces) put16le(b, f);
  return chunk(0x4130, b);
}
Bytes faceList(std::initializer_list<std::array<int, 3>> faces, const Bytes& groups = {}) {
  Bytes b;
  put16le(b, static_cast<uint32_t>(faces.size()));
  for (const auto& f : faces) {
    put16le(b, f[0]);
    put16le(b, f[1]);
    put16le(b, f[2]);
    // Each face carries a fourth 16-bit value after its three corners; the tests always write 7,
    // and no expectation depends on it.
    put16le(b, 7);
  }
  // Material groups sit inside the face-list chunk after the faces, so their bytes count toward
  // its length.
  b.insert(b.end(), groups.begin(), groups.end());
  return chunk(0x4120, b);
}
Bytes mesh(const Bytes& body) { return chunk(0x4100, body); }
Bytes object(const std::string& name, const Bytes& body) {
  Bytes b;
  putName(b, name);
  b.insert(b.end(), body.begin(), body.end());
  return chunk(0x4000, b);
}
Bytes file(const Bytes& editorBody) {
  // The object chunks go inside the second sub-chunk; the first is a small fixed chunk ahead of
  // it.
  return chunk(0x4D4D, join({chunk(0x0002, Bytes{3, 0, 0, 0}), chunk(0x3D3D, editorBody)}));
}
// A mesh of four vertices and two faces.
Bytes squareMesh(const Bytes& extra = {}) {
  return mesh(join({vertexList(4), faceList({{0, 1, 2}, {0, 2, 3}}), extra}));
}

// The file name given here is the one the expected error messages quote.
ReadResult parse(const Bytes& bytes, Model& model) { return parse3ds(bytes, "box.3ds", model); }

// A list of three points, (0, 0, 0) .. (2, 2, 2), one coordinate of the middle one replaced.
Bytes pointsWith(int coordinate, float value) {
  Bytes b;
  put16le(b, 3);
  // i / 3 is the point index, so the nine floats read 0,0,0,1,1,1,2,2,2; index 3 + coordinate
  // picks x, y or z of the middle point.
  for (int i = 0; i < 9; ++i) putFloatLe(b, i == 3 + coordinate ? value : float(i / 3));
  return chunk(0x4110, b);
}
Bytes mappingWith(float value) {  // (0, 0), (value, 0), (1, 1)
  Bytes b;
  put16le(b, 3);
  for (float f : {0.0f, 0.0f, value, 0.0f, 1.0f, 1.0f}) putFloatLe(b, f);
  return chunk(0x4140, b);
}

TEST(Read3ds, ObjectsBecomeLayersAndMeshesConcatenate) {
  Model m;
  const Bytes bytes = file(join({object("Wheel", squareMesh()), object("", squareMesh()),
                                 object("Wheel", squareMesh())}));
  ASSERT_TRUE(parse(bytes, m).ok);
  // The unnamed object gets a layer called Object, and the repeated name Wheel reuses layer 0
  // instead of adding a third layer.
  EXPECT_EQ(m.layerNames, (std::vector<std::string>{"Wheel", "Object"}));
  EXPECT_EQ(m.objectCount, 3);
  ASSERT_EQ(m.triangleCount(), 6);
  EXPECT_EQ(m.vertexCount(), 12);
  const int layers[] = {0, 0, 1, 1, 0, 0};
  for (int t = 0; t < 6; ++t) EXPECT_EQ(m.triangles[t].layer, layers[t]) << t;
  // Face {0, 2, 3} of the second mesh becomes {4, 6, 7}; the last field is the layer (1, the
  // unnamed object) and the one before it the material.
  EXPECT_EQ(m.triangles[3], (Triangle{4, 6, 7, 0, 1}));  // second mesh offset by 4 vertices
  // Vertex 5 is vertex 1 of the second mesh, (1, 11, 21), with u and v zero since no mapping list
  // was given.
  EXPECT_EQ(m.vertices[5], (Vertex{1, 11, 21, 0, 0}));    // positions as stored
  EXPECT_TRUE(m.zUp);
  EXPECT_FALSE(m.hasUVs);
  EXPECT_EQ(m.materialNames, std::vector<std::string>{"Default"});
}

TEST(Read3ds, MeshOutsideAnyObjectGetsTheDefaultLayer) {
  Model m;
  ASSERT_TRUE(parse(file(squareMesh()), m).ok);
  EXPECT_EQ(m.layerNames, std::vector<std::string>{"Default"});
  EXPECT_EQ(m.triangles[1].layer, 0);
}

TEST(Read3ds, MappingCoordinatesFillOnlyTheMeshVertices) {
  Model m;
  // Six coordinates for four vertices; the second mesh has none and keeps u = v = 0.
  const Bytes bytes = file(join({object("A", squareMesh(mappingList(6))), object("B", squareMesh())}));
  ASSERT_TRUE(parse(bytes, m).ok);
  EXPECT_TRUE(m.hasUVs);
  // Vertex 3 takes entry 3, (3 / 10, 3 / 100); entries 4 and 5 have no vertex to fill, and vertex
  // 4, the first of mesh B, stays at zero.
  EXPECT_EQ(m.vertices[3].u, 0.3f);
  EXPECT_EQ(m.vertices[3].v, 0.03f);
  EXPECT_EQ(m.vertices[4].u, 0.0f);
  EXPECT_EQ(m.vertices[7].v, 0.0f);
}

TEST(Read3ds, FaceMaterialGroups) {
  Model m;
  // Face 0 is in two groups (the last wins), face 1 in none, face 9 does not exist.
  const Bytes groups = join({materialGroup("Wood", {0, 9}), materialGroup("Slate", {0, 2})});
  const Bytes bytes = file(object("A", mesh(join({vertexList(4),
                                                    faceList({{0, 1, 2}, {0, 2, 3}, {1, 2, 3}}, groups)}))));
  ASSERT_TRUE(parse(bytes, m).ok);
  // Group names are added in order of appearance, and Default comes after them for the ungrouped
  // face 1; face 0 ends on Slate (index 1) since that group comes last.
  EXPECT_EQ(m.materialNames, (std::vector<std::string>{"Wood", "Slate", "Default"}));
  EXPECT_EQ(m.triangles[0].material, 1);
  EXPECT_EQ(m.triangles[1].material, 2);
  EXPECT_EQ(m.triangles[2].material, 1);
}

TEST(Read3ds, FileCutShortKeepsTheCompleteMeshes) {
  Model m;
  const Bytes whole = file(join({object("A", squareMesh()), object("B", squareMesh())}));
  // Dropping the last 10 bytes breaks B's mesh but not its name, so layer B exists while only A's
  // two triangles remain.
  const Bytes cut(whole.begin(), whole.end() - 10);
  ASSERT_TRUE(parse(cut, m).ok);
  EXPECT_EQ(m.triangleCount(), 2);
  EXPECT_EQ(m.layerNames, (std::vector<std::string>{"A", "B"}));
}

// Containers nested far deeper than the call stack could follow, with a mesh at the bottom.
TEST(Read3ds, DeeplyNestedContainers) {
  constexpr int kDepth = 50000;
  const Bytes bottom = squareMesh();
  Bytes bytes;
  for (int level = 0; level <= kDepth; ++level) {
    put16le(bytes, level == 0 ? 0x4D4D : 0x3D3D);
    // Each level's length covers its own 6-byte header, every header below it and the mesh: level
    // 0 is 6 * 50001 + mesh size, the innermost 6 + mesh size.
    put32le(bytes, static_cast<uint32_t>(6 * (kDepth + 1 - level) + bottom.size()));
  }
  bytes.insert(bytes.end(), bottom.begin(), bottom.end());
  Model m;
  ASSERT_TRUE(parse(bytes, m).ok);
  EXPECT_EQ(m.triangleCount(), 2);
}

TEST(Read3ds, Failures) {
  // An outer chunk with an empty body: a valid 6-byte start that holds no triangles.
  const Bytes header = chunk(0x4D4D, {});
  struct Case {
    const char* name;
    Bytes bytes;
    std::string message;
    bool cleared;
  };
  // cleared marks cases where the model must equal a default Model afterwards; for the rest only a
  // zero triangle count is required.
  const Case cases[] = {
      {"empty", {}, "Geen geldig .3ds-bestand", true},
      {"five bytes", {0x4D, 0x4D, 6, 0, 0}, "Geen geldig .3ds-bestand", true},
      {"wrong first chunk", chunk(0x3D3D, squareMesh()), "Geen geldig .3ds-bestand", true},
      {"face names a vertex past its mesh",
       file(join({object("A", squareMesh()),
                  object("B", mesh(join({vertexList(3), faceList({{0, 1, 3}})})))})),
       "Geen geldig .3ds-bestand", true},
      {"only the main chunk", header, "Geen driehoeken gevonden in box.3ds", false},
      {"vertices without faces", file(object("A", mesh(vertexList(3)))),
       "Geen driehoeken gevonden in box.3ds", false},
      {"NaN point", file(object("A", mesh(join({pointsWith(1, NAN), faceList({{0, 1, 2}})})))),
       "Ongeldige coördinaten in box.3ds", true},
      {"infinite point", file(object("A", mesh(join({pointsWith(2, -INFINITY),
                                                       faceList({{0, 1, 2}})})))),
       "Ongeldige coördinaten in box.3ds", true},
      {"infinite mapping coordinate",
       file(object("A", mesh(join({vertexList(3), mappingWith(INFINITY), faceList({{0, 1, 2}})})))),
       "Ongeldige coördinaten in box.3ds", true},
      {"face list count beyond its chunk",
       file(object("A", mesh(join({vertexList(3), chunk(0x4120, Bytes{200, 0})})))),
       "Geen driehoeken gevonden in box.3ds", false},
  };
  // The five-byte case is shorter than one chunk header, the last case declares 200 faces in a
  // 2-byte body, and one bad face index in object B fails the whole file even though A is
  // complete.
  for (const Case& c : cases) {
    Model m;
    // A nonzero objectCount shows whether a failed read resets the model: in the cleared cases the
    // 99 must not survive.
    m.objectCount = 99;
    const ReadResult r = parse(c.bytes, m);
    EXPECT_FALSE(r.ok) << c.name;
    EXPECT_EQ(r.message, c.message) << c.name;
    EXPECT_EQ(m.triangleCount(), 0) << c.name;
    if (c.cleared) {
      EXPECT_EQ(m, Model{}) << c.name;
    }
  }
}

TEST(Read3ds, MissingFile) {
  Model m;
  // An unopenable path yields a message that names the path.
  const ReadResult r = read3ds("/nonexistent/x.3ds", m);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, "Kan bestand niet openen: /nonexistent/x.3ds");
}

}  // namespace
