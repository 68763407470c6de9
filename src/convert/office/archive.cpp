/*
 * Opens a zip package that lies in memory and feeds single parts of it to the XML reader. Open
 * builds an index from cleaned entry name to entry number, and later lookups go through that
 * index, so callers must ask for names in cleaned form. An Archive owns its libzip handle, and
 * moving it hands the handle over.
 */
#include <cstring>

#include "convert/office/office.h"

namespace convert::office {

namespace {

// The literal also carries a closing NUL, so comparisons must name the length 8 and not use
// sizeof.
constexpr char kCompoundSignature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

std::string zipErrorText(zip_error_t* err) {
  // The text belongs to the error object, so it is copied before zip_error_fini releases it.
  std::string text = zip_error_strerror(err);
  zip_error_fini(err);
  return text;
}

}  // namespace

bool IsCompoundFile(std::string_view data) {
  return data.size() >= 8 && std::memcmp(data.data(), kCompoundSignature, 8) == 0;
}

// Resolves the path on text alone, keeping segments on a stack. For "a/../../b" the first ".."
// removes "a", the second finds nothing to remove and is kept, giving "../b". In a rooted path
// such a ".." is dropped, so "/../b" gives "/b".
std::string CleanPath(std::string_view path) {
  bool rooted = !path.empty() && path[0] == '/';
  std::vector<std::string_view> parts;
  size_t i = 0;
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    std::string_view part = path.substr(i, j - i);
    i = j + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!rooted) {
        parts.push_back(part);
      }
      continue;
    }
    parts.push_back(part);
  }
  std::string out;
  if (rooted) out.push_back('/');
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k > 0) out.push_back('/');
    out.append(parts[k].data(), parts[k].size());
  }
  if (out.empty()) return std::string(1, '.');
  return out;
}

Archive::~Archive() {
  if (zip_ != nullptr) zip_discard(zip_);
}

Archive::Archive(Archive&& other) noexcept : zip_(other.zip_), index_(std::move(other.index_)) {
  // Clearing the source handle leaves a single owner; otherwise both destructors would discard it.
  other.zip_ = nullptr;
}

Archive& Archive::operator=(Archive&& other) noexcept {
  if (this != &other) {
    if (zip_ != nullptr) zip_discard(zip_);
    zip_ = other.zip_;
    index_ = std::move(other.index_);
    other.zip_ = nullptr;
  }
  return *this;
}

base::Result<Archive> Archive::Open(std::string_view data) {
  zip_error_t err;
  zip_error_init(&err);
  // The 0 tells libzip not to free the buffer; it reads straight from the caller's memory.
  zip_source_t* src = zip_source_buffer_create(data.data(), data.size(), 0, &err);
  if (src == nullptr) return base::Error::New(zipErrorText(&err));
  zip_t* za = zip_open_from_source(src, ZIP_RDONLY, &err);
  if (za == nullptr) {
    // A failed open leaves the source with the caller, while a successful one hands it to the
    // archive.
    zip_source_free(src);
    return base::Error::New(zipErrorText(&err));
  }
  zip_error_fini(&err);
  Archive archive;
  archive.zip_ = za;
  zip_int64_t count = zip_get_num_entries(za, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (name == nullptr) continue;
    // A later duplicate replaces an earlier one.
    archive.index_[CleanPath(name)] = static_cast<zip_uint64_t>(i);
  }
  return archive;
}

std::vector<std::string> Archive::Names() const {
  std::vector<std::string> out;
  out.reserve(index_.size());
  for (const auto& [name, idx] : index_) out.push_back(name);
  return out;
}

base::Result<Node> Archive::ReadXmlPart(const std::string& name, XmlOptions options) const {
  auto it = index_.find(name);
  if (it == index_.end()) return base::Errorf("%s is missing", name.c_str());
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(zip_, it->second, 0, &st) != 0) {
    return base::Error::New(zip_strerror(zip_));
  }
  // An early exit that spares the inflating when the declared size is already too big; the loop
  // below counts the real bytes.
  if ((st.valid & ZIP_STAT_SIZE) != 0 && st.size > static_cast<zip_uint64_t>(kMaxPartBytes)) {
    return base::Errorf("%s is too large", name.c_str());
  }
  zip_file_t* file = zip_fopen_index(zip_, it->second, 0);
  if (file == nullptr) return base::Error::New(zip_strerror(zip_));
  // Closes the entry on every return path from here on.
  struct Closer {
    zip_file_t* f;
    ~Closer() { zip_fclose(f); }
  } closer{file};

  XmlTreeReader reader(options);
  std::string chunk(64 * 1024, '\0');
  int64_t total = 0;
  for (;;) {
    // Never ask for more than one byte past the limit, so an inflating bomb is
    // cut off with bounded work whatever its header claims.
    int64_t want = std::min<int64_t>(static_cast<int64_t>(chunk.size()), kMaxPartBytes + 1 - total);
    zip_int64_t n = zip_fread(file, chunk.data(), static_cast<zip_uint64_t>(want));
    if (n < 0) return base::Error::New(zip_file_strerror(file));
    if (n == 0) break;
    total += n;
    // A part of exactly the limit passes: the next read asks for one byte and gets 0. One byte
    // more trips this test.
    if (total > kMaxPartBytes) return base::Errorf("%s is too large", name.c_str());
    if (base::Status s = reader.Feed(std::string_view(chunk.data(), static_cast<size_t>(n))); !s.ok()) {
      return s.error();
    }
  }
  return reader.Finish();
}

}  // namespace convert::office
