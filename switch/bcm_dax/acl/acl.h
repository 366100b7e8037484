// The ACL engine over the chips' field processor.
#pragma once

namespace dax {

int bcm_acl_init();

} // namespace dax
