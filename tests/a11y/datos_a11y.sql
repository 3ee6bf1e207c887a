-- Added to the delivered data for the accessibility walk: two employees, so that the
-- worksheet has lines and a payroll file has somewhere to go, and one saved period, so that
-- the list of sent periods has a row whose detail opens. The company stays unset: the walk
-- also reads the reminder shown at start-up.

insert into "legajos" ("cuil", "nombre", "tipo_dni", "nro_dni", "localidad", "afiliado", "motivo_baja")
  values ('20111111112', 'PEREZ JUAN', 'DNI', '11111111', 'LPL', 1, -1);
insert into "legajos" ("cuil", "nombre", "tipo_dni", "nro_dni", "localidad", "afiliado", "motivo_baja")
  values ('27222222228', 'GOMEZ ANA', 'DNI', '22222222', 'MDP', 0, -1);

insert into "liquidacion" values ('0126', '20111111112', 100000, 2000, 1500, 0, 0, 0);
insert into "liquidacion" values ('0126', '27222222228', 80000, 0, 1200, 0, 0, 0);
insert into "enviado" values ('0126', '2026-02-05', 4700, 0, null, 0, 0);
