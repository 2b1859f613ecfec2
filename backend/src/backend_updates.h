#pragma once

#include <httplib.h>

#include <string>

namespace hzb {

// The application's update documents and packages, from the packages found in `folder`
// (enabled by --updates): the version record at /api/app_version and its object-storage copy
// at /public/app_config/version.json, the release manifest at
// /product/solvane/releases/latest.json with a "linux" entry for the newest package, and the
// package files under /product/solvane/releases/files/.
//
// A package is a file named hengzhice-<version>+<build>-linux.tar.gz (or .zip) with its
// signature <name>.sig beside it, as scripts/package makes them. An optional release.json in
// the folder is laid over the version record (title, releaseNotes, isForce, ...).
void registerUpdateRoutes(httplib::Server& server, const std::string& folder);

}  // namespace hzb
