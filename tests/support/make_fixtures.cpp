// make_fixtures FOLDER: writes the generated fixtures (recordings.h) into
// FOLDER, each under a temporary name first and renamed into place, so that
// a test never reads half a file; prints what each shows.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "recordings.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  namespace fs = std::filesystem;
  const fs::path folder = argv[1];
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    std::fprintf(stderr, "%s: cannot make %s: %s\n", argv[0], argv[1], ec.message().c_str());
    return 1;
  }
  for (const v0seed_test::GeneratedFixture& f : v0seed_test::generated_fixtures()) {
    const fs::path path = folder / f.name;
    const fs::path part = folder / ("." + f.name + ".part");
    {
      std::ofstream out(part, std::ios::binary | std::ios::trunc);
      out.write(f.text.data(), static_cast<std::streamsize>(f.text.size()));
      out.close();
      if (!out) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], part.c_str());
        fs::remove(part, ec);
        return 1;
      }
    }
    fs::rename(part, path, ec);
    if (ec) {
      std::fprintf(stderr, "%s: cannot name %s: %s\n", argv[0], path.c_str(), ec.message().c_str());
      fs::remove(part, ec);
      return 1;
    }
    std::printf("%s (%zu bytes): %s\n", f.name.c_str(), f.text.size(), f.shows.c_str());
  }
  return 0;
}
