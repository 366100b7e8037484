// Host ACLs, sent as KEL sends them, and what tests of rules have in common.
#pragma once

#include "bcm_dax/acl/acl.h"
#include "sim/sdk/field.h"
#include "tests/support/fixture.h"

namespace dax::test {

// A descriptor with its rules. Each command sends both as one record and takes back what the driver wrote.
struct HostAcl {
    HostAcl(Interface interface, std::vector<AclRuleRec> its_rules, AclDirection direction = AclDirection::Ingress);

    int set() { return send(Entry::Set); }
    int del() { return send(Entry::Del); }

    // Names another interface in the commands to come.
    HostAcl& on(Interface interface);

    AclGroupDesc desc;
    std::vector<AclRuleRec> rules;

private:
    int send(Entry entry);
};

AclCounters acl_counters(u32 acl_id);

// For `sweep`: a rule whose creation fails may leave its new group behind, empty, until the group's next use.
inline const Leftovers empty_rule_group = {{"field group", "user field"}, {"KEL_Malloc 401"}};

} // namespace dax::test
