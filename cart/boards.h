// The board numbers the code names outside the dispatch switches, one name
// each (the iNES mapper number, with the NES 2.0 number where it differs), and
// the families whose members share a behaviour, as one list each.
#pragma once
#include "core/types.h"

constexpr u16 BOARD_NROM = 0;
constexpr u16 BOARD_MMC1 = 1;
constexpr u16 BOARD_UXROM = 2;
constexpr u16 BOARD_MMC3 = 4;
constexpr u16 BOARD_MMC5 = 5;
constexpr u16 BOARD_MMC2 = 9;
constexpr u16 BOARD_MMC4 = 10;
constexpr u16 BOARD_CPROM = 13;
constexpr u16 BOARD_BANDAI_FCG = 16;
constexpr u16 BOARD_JALECO_SS88006 = 18;
constexpr u16 BOARD_NAMCO_163 = 19;
constexpr u16 BOARD_FDS = 20;  // the disk add-on's RAM adapter
constexpr u16 BOARD_VRC2A = 22;
constexpr u16 BOARD_VRC2B_VRC4EF = 23;
constexpr u16 BOARD_VRC6A = 24;
constexpr u16 BOARD_VRC2C_VRC4BD = 25;
constexpr u16 BOARD_VRC6B = 26;
constexpr u16 BOARD_TAITO_TC0190 = 33;
constexpr u16 BOARD_BNROM_NINA001 = 34;
constexpr u16 BOARD_TAITO_TC0690 = 48;
constexpr u16 BOARD_RAMBO1 = 64;
constexpr u16 BOARD_GXROM = 66;
constexpr u16 BOARD_SUNSOFT3 = 67;
constexpr u16 BOARD_FME7 = 69;
constexpr u16 BOARD_BANDAI_74161 = 70;
constexpr u16 BOARD_CAMERICA = 71;
constexpr u16 BOARD_JALECO_JF17 = 72;
constexpr u16 BOARD_NAMCO_109 = 76;
constexpr u16 BOARD_IREM_LROG017 = 77;
constexpr u16 BOARD_IREM_74HC161 = 78;
constexpr u16 BOARD_TAITO_X1005 = 80;
constexpr u16 BOARD_TAITO_X1017 = 82;
constexpr u16 BOARD_VRC7 = 85;
constexpr u16 BOARD_NAMCO_118_A12 = 88;
constexpr u16 BOARD_SUNSOFT2_S3 = 89;
constexpr u16 BOARD_JALECO_JF19 = 92;
constexpr u16 BOARD_SUNSOFT2_S3R = 93;
constexpr u16 BOARD_NAMCO_118_CIRAM = 95;
constexpr u16 BOARD_OEKA_KIDS = 96;
constexpr u16 BOARD_TXSROM = 118;
constexpr u16 BOARD_TQROM = 119;
constexpr u16 BOARD_COLOR_DREAMS_DEATH_RACE = 144;
constexpr u16 BOARD_BANDAI_74161_ONE_SCREEN = 152;
constexpr u16 BOARD_BANDAI_BA_JUMP2 = 153;
constexpr u16 BOARD_NAMCO_118_ONE_SCREEN = 154;
constexpr u16 BOARD_MMC1A = 155;
constexpr u16 BOARD_BANDAI_DATACH = 157;
constexpr u16 BOARD_RAMBO1_CHR_MIRRORING = 158;
constexpr u16 BOARD_BANDAI_LZ93D50_X24C01 = 159;
constexpr u16 BOARD_SUNSOFT1 = 184;
constexpr u16 BOARD_CNROM_PROTECTED = 185;
constexpr u16 BOARD_DXROM = 206;
constexpr u16 BOARD_TAITO_X1005_CHR_MIRRORING = 207;
constexpr u16 BOARD_NAMCO_175_340 = 210;
constexpr u16 BOARD_TAITO_X1017_NES2 = 552;

// The members of each board family, for the dispatch switches that send a
// whole family to its file: `BOARD_CASES_MMC3:` stands for their case labels.
// The discrete-logic boards (cart/discrete.cpp)
#define BOARD_CASES_DISCRETE \
    case 0:                  \
    case 2:                  \
    case 3:                  \
    case 7:                  \
    case 11:                 \
    case 13:                 \
    case 34:                 \
    case 41:                 \
    case 66:                 \
    case 71:                 \
    case 79:                 \
    case 87:                 \
    case 94:                 \
    case 113:                \
    case 144:                \
    case 146:                \
    case 148:                \
    case 180:                \
    case 185:                \
    case 228:                \
    case 232
// MMC1 and MMC1A
#define BOARD_CASES_MMC1 \
    case 1:              \
    case 155
// MMC3 and its pattern-mapped variants
#define BOARD_CASES_MMC3 \
    case 4:              \
    case 118:            \
    case 119
// MMC2 and MMC4
#define BOARD_CASES_MMC2_MMC4 \
    case 9:                   \
    case 10
// The Bandai boards
#define BOARD_CASES_BANDAI \
    case 16:               \
    case 70:               \
    case 96:               \
    case 152:              \
    case 153:              \
    case 157:              \
    case 159
// The Jaleco boards
#define BOARD_CASES_JALECO \
    case 18:               \
    case 72:               \
    case 86:               \
    case 92:               \
    case 101:              \
    case 140
// Namco 163 and 175/340
#define BOARD_CASES_NAMCO_163_175 \
    case 19:                      \
    case 210
// VRC2 and VRC4
#define BOARD_CASES_VRC2_VRC4 \
    case 21:                  \
    case 22:                  \
    case 23:                  \
    case 25
// VRC6
#define BOARD_CASES_VRC6 \
    case 24:             \
    case 26
// The Irem boards
#define BOARD_CASES_IREM \
    case 32:             \
    case 65:             \
    case 77:             \
    case 78:             \
    case 97
// The Taito boards
#define BOARD_CASES_TAITO \
    case 33:              \
    case 48:              \
    case 80:              \
    case 82:              \
    case 207:             \
    case 552
// RAMBO-1
#define BOARD_CASES_RAMBO1 \
    case 64:               \
    case 158
// The Sunsoft boards
#define BOARD_CASES_SUNSOFT \
    case 67:                \
    case 68:                \
    case 69:                \
    case 89:                \
    case 93:                \
    case 184
// The Namco 108 family
#define BOARD_CASES_NAMCO_108 \
    case 76:                  \
    case 88:                  \
    case 95:                  \
    case 154:                 \
    case 206
