// Shaping kernel templates, written against the class description `Class` of the
// including namespace (vector types Vf, Vd, VfN, VdN, Vi; scalar operations S).
