// Where the launcher keeps things in its own segment. The launcher is loaded
// as a one-segment program: its program prefix at offset 0, the launcher area
// behind it, then the service table and the little resident state, and the
// shared memory from 0740h to the end of its memory block.
#pragma once

#include <cstdint>

namespace launcher {

// The launcher's segment; its memory block (from the program prefix) starts here.
inline constexpr uint16_t launcher_segment = 0x1000;

// Absolute address of the far pointer to the launcher area (offset word,
// then segment word), in the BIOS inter-application area.
inline constexpr uint32_t area_pointer_address = 0x04F0;

// Program prefix fields used by the launcher.
inline constexpr uint16_t prefix_fcb_1 = 0x005C;
inline constexpr uint16_t prefix_fcb_2 = 0x006C;
inline constexpr uint16_t prefix_command_tail = 0x0080;

inline constexpr uint16_t area_offset = 0x0100;

// Fourteen 3-byte jump entries, service -1 first.
inline constexpr int first_service = -1;
inline constexpr int last_service = 12;
inline constexpr uint16_t service_table_start = 0x0200;
inline constexpr uint16_t service_table_offset = service_table_start + 3;  // service 0
inline constexpr uint16_t service_address(int k) { return uint16_t(service_table_offset + 3 * k); }
// The resident code each jump entry leads to (one stub per service).
inline constexpr uint16_t service_code_start = 0x0230;

// Entry of the character-output hook (the interrupt 21h vector points here
// while the launcher runs).
inline constexpr uint16_t console_hook_entry = 0x0260;
// The character-output vector that was in place before the hook (offset
// word, segment word; both 0 when not hooked).
inline constexpr uint16_t saved_output_vector = 0x0270;
// The resident keyboard handler that service 11 took out of the chain
// (offset word, segment word; both 0 when none).
inline constexpr uint16_t saved_keyboard_handler = 0x0274;
// The program-execution parameter block (14 bytes).
inline constexpr uint16_t exec_parameter_block = 0x0280;

// First byte of the shared memory; also the launcher area's `memory_start`.
inline constexpr uint16_t shared_memory_start = 0x0740;
// The shared memory's size at start.
inline constexpr uint32_t initial_shared_size = 500;

}  // namespace launcher
