/*
 * Names a vendor and product pair after the board identity it matches. The three exact identities
 * are checked before the alternate product ids, which count only under VIDPID_P3P4's vendor id;
 * any other pair gets no name.
 */
#include "usb/product_table.h"

#include <algorithm>

namespace quorvix {

std::optional<std::string_view> BoardIdentityName(VidPid ids) {
    if (ids == VIDPID_P3P4) return "VIDPID_P3P4";
    if (ids == VIDPID_LDROM) return "VIDPID_LDROM";
    if (ids == X1_UPGB_VIDPID) return "X1_UPGB_VIDPID";
    const bool alternate =
        ids.vendorId == VIDPID_P3P4.vendorId &&
        std::any_of(std::begin(kP3P4Alternates), std::end(kP3P4Alternates),
                    [&](const AlternateProduct& a) { return a.productId == ids.productId; });
    if (alternate) return "VIDPID_P3P4 (alternate)";
    return std::nullopt;
}

}  // namespace quorvix
