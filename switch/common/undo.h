#pragma once

namespace dax {

// Runs a step when the scope is left, unless the work that it would take back was committed.
//
//     Undo destroy_entry([&] { bcm_field_entry_destroy(unit, entry); });
//     TRY(install(entry));
//     destroy_entry.cancel();
template<typename Step>
class [[nodiscard]] Undo {
public:
    explicit Undo(Step step) : m_step(step) {}
    Undo(const Undo&) = delete;
    Undo& operator=(const Undo&) = delete;

    ~Undo()
    {
        if (m_armed)
            m_step();
    }

    void cancel() { m_armed = false; }

private:
    Step m_step;
    bool m_armed = true;
};

} // namespace dax
