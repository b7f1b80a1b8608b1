// Build-time tool: compresses one file with Brotli and writes a C++ source that holds the stream in
// read-only data, so the program carries its embedded pages already compressed.
//
//   velmo_embed_brotli INPUT OUTPUT.cpp SYMBOL
//
// defines `extern const std::uint8_t SYMBOL[]` and `extern const std::size_t SYMBOL_size` in
// namespace config::detail.
#include <brotli/encode.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s INPUT OUTPUT.cpp SYMBOL\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  const std::vector<std::uint8_t> input((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  std::vector<std::uint8_t> output(BrotliEncoderMaxCompressedSize(input.size()) + 16);
  size_t size = output.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT,
                             input.size(), input.data(), &size, output.data())) {
    std::fprintf(stderr, "brotli compression of %s failed\n", argv[1]);
    return 1;
  }
  output.resize(size);

  const std::string symbol = argv[3];
  std::string text = "// Generated at build time by velmo_embed_brotli; do not edit.\n";
  text += "#include <cstddef>\n#include <cstdint>\n\nnamespace config::detail {\n\n";
  text += "extern const std::uint8_t " + symbol + "[] = {";
  for (size_t i = 0; i < output.size(); ++i) {
    char byte[8];
    std::snprintf(byte, sizeof byte, "0x%02x,", output[i]);
    text += (i % 16 == 0) ? "\n    " : " ";
    text += byte;
  }
  text += "\n};\nextern const std::size_t " + symbol + "_size = " + std::to_string(output.size()) +
          ";\n\n}  // namespace config::detail\n";

  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << text;
  if (!out.flush()) {
    std::fprintf(stderr, "cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
