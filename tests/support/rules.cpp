#include "tests/support/rules.h"

#include <cstring>

namespace dax::test {

HostAcl::HostAcl(Interface interface, std::vector<AclRuleRec> its_rules, AclDirection direction)
    : desc(AclGroupDesc::ingress(interface.ifindex)), rules(std::move(its_rules))
{
    desc.direction = direction;
}

HostAcl& HostAcl::on(Interface interface)
{
    desc.ulIfIndex = interface.ifindex;
    return *this;
}

int HostAcl::send(Entry entry)
{
    desc.rule_count = static_cast<u32>(rules.size());
    desc.rules_offset = sizeof(desc);
    const std::span<u8> rule_bytes(reinterpret_cast<u8*>(rules.data()), rules.size() * sizeof(AclRuleRec));
    std::vector<u8> record(sizeof(desc) + rule_bytes.size());
    std::memcpy(record.data(), &desc, sizeof(desc));
    std::copy(rule_bytes.begin(), rule_bytes.end(), record.begin() + sizeof(desc));

    const int status = send_command(entry, Command::Acl, no_interface, record);
    std::memcpy(&desc, record.data(), sizeof(desc));
    std::copy(record.begin() + sizeof(desc), record.end(), rule_bytes.begin());
    return status;
}

AclCounters acl_counters(u32 acl_id)
{
    return answer_to(Command::AclStatistics, no_interface, AclStatRequest{.acl_id = acl_id}).counters;
}

} // namespace dax::test
