// The placeholder page dist-stub/index.html, Brotli-compressed at build time (velmo_embed_brotli).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace config::detail {

extern const std::uint8_t kPlaceholderPageBrotli[];
extern const std::size_t kPlaceholderPageBrotli_size;

inline std::span<const std::uint8_t> placeholder_page_brotli() {
  return {kPlaceholderPageBrotli, kPlaceholderPageBrotli_size};
}

}  // namespace config::detail
