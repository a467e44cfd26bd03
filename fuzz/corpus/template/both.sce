! seeds
DIRECTORY("runs");
HEADER("cat <<EOF
$1 $(FUZZ_V)
EOF");
FILE("$1.scn", "rwb") = main.k, main.inp;
FILE("$2.scn", "rl") = main.count;
RUN("cp $1.scn $(FUZZ_V)", "w");
RUN("echo $2", "r");
