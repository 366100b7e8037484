// The kernel commands of QinQ and VLAN translation.
#include "bcm_dax/hwapi/rows.h"

namespace dax {

namespace {

int translate_miss_drop_get(const net_device& dev, u32& answer)
{
    answer = priv_of(dev)->vlan.vt_miss_drop;
    return 0;
}

Answer set_rows(const Request& request)
{
    switch (request.command) {
    case Command::QinqNopC501:
    case Command::QinqNopC506:
    case Command::QinqNopC507:
    case Command::QinqNopC508:
    case Command::QinqNopC50A:
    case Command::QinqNopC50D:
    case Command::QinqNopC50E:
    case Command::QinqNopC50F:
    case Command::QinqNopC512:
    case Command::QinqConstant: return 0;
    default: return not_mine;
    }
}

Answer get_rows(const Request& request)
{
    switch (request.command) {
    case Command::QinqNopC501:
    case Command::Nto1Vlan:
    case Command::QinqNopC506:
    case Command::QinqNopC507:
    case Command::QinqNopC508:
    case Command::QinqEthertype:
    case Command::QinqNopC50A:
    case Command::QinqNopC50D:
    case Command::QinqNopC50E:
    case Command::QinqNopC50F:
    case Command::QinqNopC512:
    case Command::QinqTrust: return 0;
    case Command::QinqConstant: return request.reply(kel_disabled);
    case Command::TranslateMissDrop: return request.on_port(translate_miss_drop_get, request.record());
    default: return not_mine;
    }
}

Answer del_rows(const Request& request)
{
    switch (request.command) {
    case Command::QinqNopC501:
    case Command::QinqNopC506:
    case Command::QinqNopC507:
    case Command::QinqNopC508:
    case Command::QinqNopC50A:
    case Command::QinqNopC50D:
    case Command::QinqNopC50E:
    case Command::QinqNopC50F:
    case Command::QinqNopC512:
    case Command::QinqConstant:
    case Command::TranslateMissDrop:
    case Command::QinqTrust: return 0;
    default: return not_mine;
    }
}

} // namespace

const FeatureRows qinq_rows = {set_rows, get_rows, del_rows};

} // namespace dax
