/* SPDX-License-Identifier: GPL-2.0 */
/*
 * Constants of the Acme PMIC and fuel gauge bindings, shared by board trees
 * and drivers.
 */
#ifndef _DT_BINDINGS_POWER_ACME_PMIC_H
#define _DT_BINDINGS_POWER_ACME_PMIC_H

#define ACME_PMIC_I2C_ADDR 0x34
#define ACME_FG_I2C_ADDR 0x55

/* Battery chemistries (acme,chemistry). */
#define ACME_CHEM_LIION 1
#define ACME_CHEM_LIPO 2

/* Temperatures are in tenths of a degree Celsius. */
#define ACME_DECI_C(c) ((c)*10)
/* Currents are in microamps. */
#define ACME_MA(ma) ((ma)*1000)

#endif
