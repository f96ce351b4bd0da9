// Everything the door shows the operator, as the CP437 bytes it shows: the
// help screen and the operator messages, in glyph lettering (look-alike
// glyphs for some capital letters: ε for E, σ for O, Æ for A, ∩ for N,
// ƒ for F, £ for L, ß for B, and ■ as the bullet).
#pragma once

#include <cstdint>

#include "base/cp437_text.h"

namespace vorlix::presenter::text {

using base::Cp437Text;

// The help screen's four lines.
inline constexpr Cp437Text kHelpTitle{" Vorlix V1.2 ßY THε VσR£IX TεÆM "};
inline constexpr Cp437Text kHelpNotice{"...>> ßUI£T WITH CMÆKε Æ∩D C++20 <<..."};
inline constexpr Cp437Text kHelpUsage{" CσMMÆ∩D£i∩ε: VORLIX  [OPTiONS] "};
inline constexpr Cp437Text kHelpOptions{" [σPTiσ∩S] >> /L       ƒσR £σCÆ£ TεSTi∩G "};

inline constexpr Cp437Text kProgramAltered{" ■ εRRσR: PRσGRÆM ƒI£ε HÆS ßεε∩ CHÆ∩GεD ... "};
inline constexpr Cp437Text kConfigNotFound{" ■ εRRσR: Cσ∩ƒIGƒI£ε WÆS∩'T ƒσU∩D ... "};
// " ■ εRRσR: PÆRÆMεTεR > %s < ∩σT £σU∩D I∩ THE Cσ∩ƒIGƒI£ε ... "
inline constexpr Cp437Text kParameterBefore{" ■ εRRσR: PÆRÆMεTεR > "};
inline constexpr Cp437Text kParameterAfter{" < ∩σT £σU∩D I∩ THE Cσ∩ƒIGƒI£ε ... "};
inline constexpr Cp437Text kGraphicsMode{
    " ■ THIS PRσGRÆMM DσεS∩'T SUPPσRT -- only ÆSC / only ÆVÆTÆR ... "};
inline constexpr Cp437Text kFileToCheck{" ■ MεSSÆGε: ƒI£εTσCHεCK WÆS∩'T ƒσU∩D ... "};
// " ■ εRRσR: CσU£D∩'T σPε∩ CσMPσRT >> %s << ... "
inline constexpr Cp437Text kPortBefore{" ■ εRRσR: CσU£D∩'T σPε∩ CσMPσRT >> "};
inline constexpr Cp437Text kPortAfter{" << ... "};
inline constexpr Cp437Text kCarrierDropped{" ■ εRRσR: CÆRRIεR DRσPεD ... "};

}  // namespace vorlix::presenter::text

namespace vorlix::presenter {

// How long an operator message stays before the door ends: 1000 ms, and
// 2000 ms for the graphics-mode message.
inline constexpr std::uint16_t kMessagePauseMs = 1000;
inline constexpr std::uint16_t kGraphicsMessagePauseMs = 2000;

}  // namespace vorlix::presenter
