/*
 * Parses Wavefront .obj text line by line into the shared Model: "v" and "vt" lines fill local
 * lists of positions and texture coordinates, "usemtl", "g" and "o" set the current material and
 * layer, and each "f" line turns its corners into model vertices and passes them to triangulate. A
 * corner's vertex is keyed by its position and texture reference together, so corners repeating
 * the same pair share one vertex, while the same position with another UV gets its own. References
 * resolve against the list sizes at the face's line, so a face sees only the entries above it.
 * readObj loads the file and turns an out-of-memory failure into a message.
 */
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <new>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/file_io.h"
#include "model/ear_clip.h"
#include "model/readers.h"

namespace {

constexpr int32_t kNone = -1;

// Only spaces are trimmed; the caller has already turned tabs into spaces.
std::string_view trimSpaces(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// Leading number of the text, 0 when there is none (or it is not finite).
float parseFloat(std::string_view s) {
  // from_chars does not accept a leading '+', so it is dropped here: "+1.5" reads as 1.5.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  float value = 0;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  (void)end;
  // Text after the number is ignored, so "1.5abc" gives 1.5; "inf", or a value out of float range
  // such as "1e99", gives 0.
  return (error == std::errc() && std::isfinite(value)) ? value : 0.0f;
}

// A 1-based (or negative, from the end) reference into a list of `count` entries, resolved
// to a 0-based index; kNone for 0, empty or unreadable text. Not checked against count.
int64_t resolveReference(std::string_view s, int64_t count) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  int64_t r = 0;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), r);
  (void)end;
  // With count 5: "2" gives 1, "-1" gives 4 (the last entry), and "-6" gives kNone; a positive
  // reference beyond count passes through for the caller to check.
  if (error != std::errc() || r == 0) return kNone;
  if (r > 0) return r - 1;
  const int64_t index = count + r;
  return index < 0 ? kNone : index;
}

// Splits one face into triangles: n > 3 corners by ear clipping in the polygon's plane.
void triangulate(Model& model, const std::vector<int32_t>& corners, int32_t material,
                 int32_t layer) {
  const size_t n = corners.size();
  // A face with fewer than three corners adds nothing.
  if (n < 3) return;
  if (n == 3) {
    modelAddTriangle(model, corners[0], corners[1], corners[2], material, layer);
    return;
  }
  // Counted only for faces of four or more corners.
  ++model.splitPolygons;

  // Newell's normal; the dominant axis is dropped for the projection.
  double nx = 0, ny = 0, nz = 0;
  // Each term adds one edge's contribution; the sum points along the polygon's normal even for
  // concave polygons, and its largest component picks the axis dropped for the projection.
  for (size_t i = 0; i < n; ++i) {
    const Vertex& a = model.vertices[corners[i]];
    const Vertex& b = model.vertices[corners[(i + 1) % n]];
    nx += (double(a.y) - b.y) * (double(a.z) + b.z);
    ny += (double(a.z) - b.z) * (double(a.x) + b.x);
    nz += (double(a.x) - b.x) * (double(a.y) + b.y);
  }
  std::vector<Point2> p(n);
  for (size_t i = 0; i < n; ++i) {
    const Vertex& v = model.vertices[corners[i]];
    // Ties favour x, then y, so a polygon with a zero normal is projected onto (y, z).
    if (std::fabs(nx) >= std::fabs(ny) && std::fabs(nx) >= std::fabs(nz))
      p[i] = {v.y, v.z};
    else if (std::fabs(ny) >= std::fabs(nz))
      p[i] = {v.z, v.x};
    else
      p[i] = {v.x, v.y};
  }
  // clipEars gives index triples into p, which has the same order as corners, so each is mapped
  // back to a vertex index here.
  for (const auto& [a, b, c] : clipEars(p))
    modelAddTriangle(model, corners[a], corners[b], corners[c], material, layer);
}

}  // namespace

ReadResult parseObj(std::span<const uint8_t> bytes, const std::string& path, Model& model,
                    bool keepYUp) {
  modelClear(model);
  struct Float3 {
    float x, y, z;
  };
  struct Float2 {
    float u, v;
  };
  std::vector<Float3> positions;
  std::vector<Float2> texcoords;
  // The low 32 bits hold t + 1, so a corner without a texture coordinate (t = kNone) stores 0
  // there.
  std::unordered_map<uint64_t, int32_t> cornerVertex;  // (position, texcoord + 1) -> vertex
  std::vector<int32_t> corners;
  std::vector<std::string_view> tokens;
  std::string line;
  int32_t material = kNone;
  int32_t layer = 0;

  // Lines are split on '\n' and a trailing '\r' is removed, so both kinds of line ending read
  // alike.
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view raw = text.substr(start, end - start);
    // On a last line without '\n', end is the text size, and start moves past it, ending the loop.
    start = end + 1;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);

    // trimmed and tokens are views into line, so they stay valid only until the next line is
    // assigned.
    line.assign(raw);
    for (char& c : line)
      if (c == '\t') c = ' ';
    const std::string_view trimmed = trimSpaces(line);
    tokens.clear();
    for (size_t i = 0; i < trimmed.size();) {
      // Runs of spaces leave empty pieces, which the check skips, so "f  1 2 3" gives the same
      // tokens as "f 1 2 3".
      const size_t space = std::min(trimmed.find(' ', i), trimmed.size());
      if (space > i) tokens.push_back(trimmed.substr(i, space - i));
      i = space + 1;
    }
    if (tokens.empty()) continue;
    // Keywords match without regard to case: "V" and "USEMTL" count.
    std::string keyword(tokens[0]);
    for (char& c : keyword)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');

    // A line with too few fields, and any other keyword, is skipped.
    if (keyword == "v" && tokens.size() >= 4) {
      positions.push_back({parseFloat(tokens[1]), parseFloat(tokens[2]), parseFloat(tokens[3])});
    } else if (keyword == "vt" && tokens.size() >= 3) {
      texcoords.push_back({parseFloat(tokens[1]), parseFloat(tokens[2])});
    } else if (keyword == "usemtl") {
      // The name is the rest of the line after the keyword, so it may contain spaces.
      material = modelMaterialIndex(model, std::string(trimSpaces(trimmed.substr(6))));
    } else if ((keyword == "g" || keyword == "o") && tokens.size() >= 2) {
      // Only the first word names the layer, and "g" and "o" lines with the same name share one
      // layer.
      layer = modelLayerIndex(model, std::string(tokens[1]));
    } else if (keyword == "f") {
      // Faces before any usemtl get "Default", which then stays current for the faces after them.
      if (material == kNone) material = modelMaterialIndex(model, "Default");
      corners.clear();
      for (size_t i = 1; i < tokens.size(); ++i) {
        const std::string_view token = tokens[i];
        const size_t slash1 = token.find('/');
        const std::string_view positionText = token.substr(0, slash1);
        std::string_view texcoordText;
        // For "1", "1/2", "1//3" and "1/2/3", the texture text is what lies between the first and
        // second slash; it is empty for "1//3", which resolves to kNone, and a third field is
        // ignored.
        if (slash1 != std::string_view::npos) {
          const size_t slash2 = token.find('/', slash1 + 1);
          texcoordText = token.substr(slash1 + 1, slash2 == std::string_view::npos
                                                      ? std::string_view::npos
                                                      : slash2 - slash1 - 1);
        }
        const auto positionCount = static_cast<int64_t>(positions.size());
        const auto texcoordCount = static_cast<int64_t>(texcoords.size());
        const int64_t p = resolveReference(positionText, positionCount);
        // A missing or out-of-range position ends the whole parse, and the message quotes the
        // line.
        if (p == kNone || p >= positionCount)
          return {false, "Vlak verwijst naar een hoekpunt dat niet bestaat: " + std::string(raw)};
        int64_t t = resolveReference(texcoordText, texcoordCount);
        // A texture reference outside the list is not refused: the corner gets UV (0, 0) instead.
        if (t >= texcoordCount) t = kNone;
        // Example: position index 3 with texture index 0 gives the key (3 << 32) | 1.
        const uint64_t key = static_cast<uint64_t>(p) << 32 | static_cast<uint64_t>(t + 1);
        const auto [it, isNew] =
            cornerVertex.try_emplace(key, static_cast<int32_t>(model.vertices.size()));
        if (isNew) {
          const Float3& position = positions[static_cast<size_t>(p)];
          const Float2 uv = t == kNone ? Float2{0, 0} : texcoords[static_cast<size_t>(t)];
          modelAddVertex(model, position.x, position.y, position.z, uv.u, uv.v);
          if (t != kNone) model.hasUVs = true;
        }
        corners.push_back(it->second);
      }
      triangulate(model, corners, material, layer);
    }
  }

  // An .obj file always counts as a single object.
  model.objectCount = 1;
  // With keepYUp off, positions are marked Z-up, so modelToYUp will turn them later.
  model.zUp = !keepYUp;
  modelEnsureLayer(model);
  if (model.triangles.empty()) return {false, "Geen vlakken gevonden in " + path};
  return {true, ""};
}

ReadResult readObj(const std::string& path, Model& model, bool keepYUp) {
  // Cleared first, so a file that cannot be opened leaves an empty model.
  modelClear(model);
  std::vector<uint8_t> bytes;
  try {
    if (!readFileBytes(path, bytes)) return {false, "Kan bestand niet openen: " + path};
    return parseObj(bytes, path, model, keepYUp);
  } catch (const std::bad_alloc&) {
    modelClear(model);
    return {false, "Te weinig geheugen"};
  }
}
