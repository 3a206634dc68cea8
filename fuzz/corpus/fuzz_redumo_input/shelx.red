TITLE shelx
INPFIL x.hkl
OUTFIL x
CELL 5 5 5 90 90 120
WAVE 0.71
SPGR P 63/m m c
HKL_T 0
POWDER

%HKL%
   1   0   0  100.00   10.00
  -1   0   0  140.00   10.00
   0   0   0
