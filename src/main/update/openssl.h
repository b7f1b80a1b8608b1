// Owners for the OpenSSL handles of signed installers (the shell's check, the publisher's tool).
#pragma once

#include <openssl/evp.h>

#include "glib/owned.h"

namespace velmo::update {

using MdCtx = vx::glib::CPtr<EVP_MD_CTX, EVP_MD_CTX_free>;
using Pkey = vx::glib::CPtr<EVP_PKEY, EVP_PKEY_free>;

}  // namespace velmo::update
