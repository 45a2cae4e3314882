#pragma once
// For small functions on the receive path: a result that returns through a call is put together in memory
// and read back at once, which stalls; inlined, it stays in registers.
#define VEYRA_ALWAYS_INLINE [[gnu::always_inline]] inline
