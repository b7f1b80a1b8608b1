// Runs once, on the entry's context-building thread, before the host exists.
#include "config/app_context.h"

#include "access_tables.h"
#include "build_settings.h"
#include "constant.h"
#include "manifests.h"
#include "placeholder_page.h"
#include "semver.h"
#include "window_icon.h"

namespace config {
namespace {

constexpr const char kProductName[] = "Velmo-pelarinth";
constexpr const char* kVersion = velmo::settings::kAppVersion;
constexpr const char* kIdentifier = velmo::settings::kAppId;

// Only joins paths under the build's icon directory; no file is opened here.
std::vector<std::string> bundle_icons() {
  const std::string dir = VELMO_BUNDLE_ICON_DIR;
  return {dir + "/32x32.png", dir + "/128x128.png", dir + "/128x128@2x.png", dir + "/icon.png",
          dir + "/icon.ico"};
}

host::Config configuration() {
  host::Config c;
  c.product_name = kProductName;
  c.version = kVersion;
  c.identifier = kIdentifier;
  c.global_page_api = true;
  c.gtk_app_id_from_identifier = false;
  c.frontend_dir = "../dist-stub";
  c.bundle_icons = bundle_icons();
  c.macos_minimum = "10.13";
  c.ios_minimum = "14.0";
  c.rpm_release = "1";
  c.android_min_sdk = 24;
  c.dmg_window = {660, 400};
  c.dmg_app_position = {180, 170};
  c.dmg_applications_link = {480, 170};
  return c;
}

}  // namespace

host::Context build_app_context() {
  host::Context ctx;
  ctx.config = configuration();
  ctx.package.name = kProductName;
  // The configuration keeps the version as text and the package keeps it parsed; both start from
  // kVersion, so they cannot disagree.
  ctx.package.version = detail::expect_constant(detail::parse_semver(kVersion), "version");
  ctx.package.authors = "Velmo";
  ctx.package.description = "Velmo desktop standalone \u2014 pelarinth";
  ctx.package.app_name = "velmo_pelarinth";
  ctx.default_window_icon = detail::default_window_icon();
  ctx.app_icon = std::nullopt;
  // The page is stored as brotli data under this path, so a replacement has to be supplied
  // compressed as well.
  ctx.assets = {host::EmbeddedAsset{"/index.html", detail::placeholder_page_brotli()}};
  ctx.page_api_scripts = {host::global_api_script()};
  ctx.manifests = detail::build_permission_manifests();
  // Reads ctx.manifests, so it has to come after the line that fills them; with empty manifests
  // the lookup of the core manifest would abort the process.
  ctx.access = detail::build_access_tables(ctx.manifests);
  return ctx;
}

}  // namespace config
