-- The union's server database. The columns the program never names keep descriptive
-- names here; their order is what the program's inserts rely on.

create table "empresa" (
  "codigo"      integer not null primary key,
  "nombre"      varchar(40) default '' not null,
  "domicilio"   varchar(30) default '' not null,
  "localidad"   varchar(3)  default '' not null,
  "telefono"    varchar(30) default '' not null,
  "email"       varchar(40) default '' not null,
  "cuit"        varchar(11) default '' not null,
  "observacion" varchar(100) default '' not null,
  "inspeccion"  integer default 0,
  "fu"          date,
  -- One row per company: two sendings that register it at once cannot both succeed.
  constraint "uq_empresa_cuit" unique ("cuit")
);

-- An employee of a member company is identified by its record number (the document
-- number) together with the company: the primary key the "update or insert" matches on.
create table "legajos" (
  "legajo"            integer not null,
  "nombre"            varchar(40) default '' not null,
  "empresa"           integer not null,
  "tipo_dni"          varchar(3)  default '' not null,
  "nro_dni"           varchar(10) default '' not null,
  "nacimiento"        date,
  "localidad"         varchar(3)  default '' not null,
  "destino"           integer default 0,
  "categoria"         integer default 0,
  "afiliado"          integer default 0,
  "domicilio"         varchar(30) default '' not null,
  "telefono"          varchar(20) default '' not null,
  "fecha_baja"        date,
  "fecha_inicio"      date,
  "cuil"              varchar(11) default '' not null,
  "motivo_baja"       integer default -1,
  "mail"              varchar(61) default '' not null,
  "cbu"               varchar(30) default '' not null,
  "celular"           varchar(20) default '' not null,
  "convenio"          varchar(30) default '' not null,
  "edificio"          varchar(20) default '' not null,
  "nro_afiliado"      integer default 0,
  "seccional"         varchar(20) default '' not null,
  "actualizacion"     varchar(40) default '' not null,
  "observaciones"     varchar(100) default '' not null,
  "domicilio_laboral" varchar(30) default '' not null,
  "mail_laboral"      varchar(61) default '' not null,
  "telefono_laboral"  varchar(20) default '' not null,
  "localidad_laboral" varchar(3)  default '' not null,
  constraint "pk_legajos" primary key ("legajo", "empresa")
);

create table "liqcoop" (
  "empresa"                 integer not null,
  "periodo"                 varchar(4) not null,
  "cuil"                    varchar(11) default '' not null,
  "sueldo"                  numeric(18,4) default 0,
  "cuota_sindical"          numeric(18,4) default 0,
  "contribucion_solidaria"  numeric(18,4) default 0,
  "servicios"               numeric(18,4) default 0,
  "ajustes"                 numeric(18,4) default 0,
  "fecha"                   date
);

-- The sending looks for a company's lines of a period and deletes them, and reads a
-- company's employees: without these indexes every sending scans the whole tables.
create index "ix_liqcoop_empresa_periodo" on "liqcoop" ("empresa", "periodo");
create index "ix_legajos_empresa" on "legajos" ("empresa");

create table "registro" (
  "cuit"                    varchar(11) default '' not null,
  "periodo"                 varchar(7) default '' not null,
  "fecha"                   timestamp,
  "sueldo"                  numeric(18,4) default 0,
  "cuota_sindical"          numeric(18,4) default 0,
  "contribucion_solidaria"  numeric(18,4) default 0,
  "servicios"               numeric(18,4) default 0,
  "ajustes"                 numeric(18,4) default 0
);

create table "kernel" (
  "codigo"  varchar(10) not null primary key,
  "valor"   integer
);

insert into "kernel" values ('VER', 6);
