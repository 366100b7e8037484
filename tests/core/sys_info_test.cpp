// The system information record, read by offset as KEL reads it.
#include "bcm_dax/core/internal.h"
#include "tests/support/fixture.h"

namespace dax::test {
namespace {

// Fetches the system information record as raw bytes and compares it at fixed offsets, so a field
// that moves is noticed even if the code still compiles. A test changes the simulated board first,
// then loads the module, which fills the record, and reads words, texts and addresses from the
// copy in m_bytes. That copy is as old as the last read(), so a later change needs reread() to
// show.
class SystemInformation : public Switch {
protected:
    void load()
    {
        sim::load_module();
        read();
    }

    // Fills the record again, from what the board and the information object say now.
    void reread()
    {
        ASSERT_EQ(dev_sysinfo_init(sys_info), 0);
        read();
    }

    void read() { ASSERT_EQ(get(Command::SystemInfo, no_interface, m_bytes), 0); }

    s32 word(size_t offset) const
    {
        // Copied byte by byte, because the buffer promises no alignment for an s32. at() checks
        // just the first byte, so an offset may be 932 at most in the 936 bytes.
        s32 value;
        memcpy(&value, &m_bytes.at(offset), sizeof(value));
        return value;
    }

    // Reads up to the first zero byte, so a field without one would run on into the next, which
    // the length checks would show.
    std::string text(size_t offset) const { return reinterpret_cast<const char*>(&m_bytes.at(offset)); }
    MacAddress mac(size_t offset) const { return load_mac(&m_bytes.at(offset)); }
    // The last arc in use, which is where the EEPROM's number ends up if it is taken.
    static u32 last_arc() { return dax_get()->oid_table->arcs.at(dax_get()->oid_table->arc_count - 1); }

    // Selected while the fixture is built, so a test can change the board before it calls load().
    sim::Board& board = sim::select_board("birch_g_4c_pwr");

private:
    std::array<u8, 936> m_bytes{};
};

TEST_F(SystemInformation, EveryFieldIsWhereKelLooksForIt)
{
    // The figures differ from one another, so that two exchanged fields cannot go unnoticed. The
    // address ends in ff:fe to make the ones derived from it carry into the next byte.
    board.eeprom = {"board", "02:00:00:00:ff:fe", "product",  "serial",   "2",       "4711",
                    "",      {472, 476},          {480, 484}, {488, 490}, {492, 496}};
    board.descriptor.cpld.halves_524[0] = 524;
    board.descriptor.cpld.halves_524[1] = 526;
    board.poe_figures = {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112};
    load();

    // The power figures are stored in another order than the board gives them: 876 holds 110, but
    // 888 holds 103.
    const std::map<size_t, s32> words = {
        {196, 256}, {392, 472},   {396, 476},  {456, 480},   {460, 484}, {520, 524}, {524, 526},   {528, 488},
        {532, 490}, {652, 12288}, {656, 1522}, {660, 12288}, {684, 2},   {688, 4},   {692, 80},    {696, -20},
        {700, 0},   {720, -1},    {728, -1},   {752, 300},   {756, 2},   {764, 492}, {768, 496},   {772, 1},
        {776, 1},   {780, 0},     {784, 1},    {868, 1},     {872, 0},   {876, 110}, {880, 111},   {884, 112},
        {888, 103}, {892, 104},   {896, 109},  {900, 105},   {904, 107}, {908, 108}, {912, 10000}, {916, 10},
        {920, 1},   {928, 32473}, {932, 2},
    };
    for (const auto& [offset, value] : words)
        EXPECT_EQ(word(offset), value) << "at " << offset;

    const std::map<size_t, std::string> texts = {
        {62, "product"}, {126, "board"},  {200, "product 3.62.161"}, {264, "3.62.161(Compiled May 26 2021 15:15:48)"},
        {328, "0.0.0"},  {544, "serial"},
    };
    for (const auto& [offset, value] : texts)
        EXPECT_EQ(text(offset), value) << "at " << offset;

    // Counting up from ff:fe gives ff:ff at 48, then 00:01:00:00 at 54 and 00:01:00:01 at 36. The
    // field at 42 gets no address on this board.
    const std::map<size_t, MacAddress> macs = {
        {16, {2, 0, 0, 0, 0xff, 0xfe}}, {28, {2, 0, 0, 0, 0xff, 0xfe}}, {48, {2, 0, 0, 0, 0xff, 0xff}},
        {54, {2, 0, 0, 1, 0, 0}},       {36, {2, 0, 0, 1, 0, 1}},       {42, {}},
    };
    for (const auto& [offset, value] : macs)
        EXPECT_EQ(mac(offset), value) << "at " << offset;

    EXPECT_EQ(dax_get()->remote_cpu_mac, mac(54));
    EXPECT_EQ(last_arc(), 4711U);
    EXPECT_FALSE(board.erase_configs);
}

// Each allocation bit that is set takes the next address, in the order 0x2, 0x4, 0x10, 0x8; one that is clear takes
// none and leaves its field zero.
TEST_F(SystemInformation, EachAllocationBitTakesTheNextAddress)
{
    strcpy(board.eeprom.mac, "02:00:00:00:00:10");
    load();
    const MacAddress system_mac = {2, 0, 0, 0, 0, 0x10};

    // With 0x14, the clear bit 0x2 uses up nothing, so the field at 42 gets the first address
    // after the system's, and the one at 54 gets the second.
    const std::tuple<u32, std::map<size_t, MacAddress>> rows[] = {
        {0x1e,
         {{48, mac_plus(system_mac, 1)},
          {42, mac_plus(system_mac, 2)},
          {54, mac_plus(system_mac, 3)},
          {36, mac_plus(system_mac, 4)}}},
        {0x14, {{48, {}}, {42, mac_plus(system_mac, 1)}, {54, mac_plus(system_mac, 2)}, {36, {}}}},
        {0x08, {{48, {}}, {42, {}}, {54, {}}, {36, mac_plus(system_mac, 1)}}},
    };
    for (const auto& [bits, macs] : rows) {
        dax_get()->mac_alloc_bits = bits;
        reread();
        EXPECT_EQ(mac(16), system_mac);
        EXPECT_EQ(mac(28), system_mac);
        for (const auto& [offset, value] : macs)
            EXPECT_EQ(mac(offset), value) << "bits " << bits << " at " << offset;
        EXPECT_EQ(dax_get()->remote_cpu_mac, mac(54)) << "bits " << bits;
        // This word follows bit 0x2: 1 for 0x1e, 0 for the other two rows.
        EXPECT_EQ(word(920), (bits & 0x2) ? 1 : 0) << "bits " << bits;
    }
}

TEST_F(SystemInformation, TextsThatFillTheirFieldsAreCut)
{
    // Leaves no terminating zero anywhere in the EEPROM, so the copying code has to stop and
    // terminate by itself.
    memset(&board.eeprom, 'x', sizeof(board.eeprom));
    load();

    // A text of 63 characters at 62 has its zero at 125, just before the next field at 126. At 200
    // the product name fills the field, so no version follows it.
    const std::map<size_t, size_t> lengths = {{62, 63}, {126, 68}, {200, 63}, {528, 15}, {544, 63}};
    for (const auto& [offset, length] : lengths)
        EXPECT_EQ(text(offset), std::string(length, 'x')) << "at " << offset;
    // An address, a number or an identifier that cannot be read is replaced by a default, here and
    // in the lines below.
    EXPECT_EQ(mac(16), (MacAddress{0x02, 0xda, 0, 0, 0, 0}));
    EXPECT_EQ(mac(36), mac_plus(mac(16), 3));
    EXPECT_EQ(word(684), 1);
    EXPECT_EQ(last_arc(), 115U);
}

TEST_F(SystemInformation, ShowsWhatTheBoardLacks)
{
    static int hook_argument = 0;
    dax_get()->sysinfo_hook = [](int argument) { hook_argument = argument; };
    board.model.layer3 = false;
    board.has_temperature_sensor = false;
    board.poe_figures.ready = 0;
    board.enterprise = 1;
    board.oid_is_fixed = true;
    strcpy(board.eeprom.oid, "4711");
    load();

    EXPECT_EQ(word(700), -1);
    std::vector<u32> lacking;
    // Goes through every bit and collects the clear ones, so the exact list also proves that all
    // the others are set.
    for (u32 bit = 0; bit < 8 * sizeof(sys_info.l3_features); ++bit) {
        if (!KEL_BitLTst(sys_info.l3_features, bit))
            lacking.push_back(bit);
    }
    EXPECT_THAT(lacking, ElementsAre(68, 79, 87, 88, 89, 90, 91, 92, 100)) << "the features that KEL hides";
    EXPECT_THAT(sys_info.poe_figures, testing::Each(0));
    EXPECT_TRUE(board.erase_configs);
    // The identifier is fixed, so the 4711 from the EEPROM is not taken, as it is in the first
    // test.
    EXPECT_EQ(last_arc(), 115U);
    EXPECT_EQ(hook_argument, 16);
}

} // namespace
} // namespace dax::test
