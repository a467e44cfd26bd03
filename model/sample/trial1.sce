! Scenario template of trial1, the learning-curve energy supply model.
! A scenario is stored under its name ($1) in the current folder: its
! inputs in <name>.scn, the main results of its run in <name>_out.scn, so
! that a loaded scenario can be compared with others without a rerun.
FILE("$1.scn", "rw") =
    main.Demand_i, main.DemandGrowth, main.CumLearn_i, main.Cost_i,
    main.LearnRate, main.Reserves_i, main.Elasticity, main.NoiseLevel,
    main.UseLearning, main.StartYear, main.EmFactor, main.TechCost_i,
    main.TechLearn, main.MaxShare, main.Threshold, main.RegionWeight,
    main.SubsidyOn, main.FuelPrice, main.CarbonTax, main.PopIndex,
    main.Investment, main.Subsidy;
FILE("$1_out.scn", "rwb") =
    main.Demand, main.CumLearn, main.Reserves, main.Cost, main.FossilCost,
    main.NetCost, main.RenewShare, main.Supply, main.FossilUse,
    main.Emissions, main.CumEmis, main.TempRise, main.TechShare,
    main.TechSupply, main.RegionSupply, main.X, main.Mix, main.Price;
