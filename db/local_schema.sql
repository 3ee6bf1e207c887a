-- Local database norvalia.fdb: the employer's own data. Column order is part of the
-- format: inserts and "update or insert" statements name no columns.

create table "empresa" (
  "cuit"       varchar(11) default '' not null,
  "nombre"     varchar(40) default '' not null,
  "domicilio"  varchar(30) default '' not null,
  "localidad"  varchar(3)  default '' not null,
  "telefono"   varchar(30) default '' not null,
  "email"      varchar(40) default '' not null
);

create table "localidad" (
  "codigo"     varchar(3)  not null primary key,
  "nombre"     varchar(40) default '' not null,
  "codpostal"  varchar(10) default '' not null,
  "provincia"  varchar(30) default '' not null
);

create table "legajos" (
  "cuil"               varchar(11) not null primary key,
  "nombre"             varchar(40) default '' not null,
  "empresa"            integer default 0,
  "tipo_dni"           varchar(3)  default '' not null,
  "nro_dni"            varchar(10) default '' not null,
  "nacimiento"         date,
  "localidad"          varchar(3)  default '' not null,
  "destino"            integer default 0,
  "categoria"          integer default -1,
  "afiliado"           integer default 0,
  "nro_afiliado"       integer default 1,
  "domicilio"          varchar(30) default '' not null,
  "telefono"           varchar(20) default '' not null,
  "fecha_baja"         date,
  "fecha_inicio"       date,
  "motivo_baja"        integer default -1,
  "mail"               varchar(61) default '' not null,
  "cbu"                varchar(30) default '' not null,
  "celular"            varchar(20) default '' not null,
  "convenio"           varchar(30) default '' not null,
  "edificio"           varchar(20) default '' not null,
  "domicilio_laboral"  varchar(30) default '' not null,
  "localidad_laboral"  varchar(3)  default '' not null,
  "telefono_laboral"   varchar(20) default '' not null,
  "mail_laboral"       varchar(61) default '' not null
);

create table "conceptos" (
  "codigo"     integer not null primary key,
  "nombre"     varchar(30) default '' not null,
  "valor"      numeric(18,4) default 0,
  "afiliados"  integer default 0
);

create table "liquidacion" (
  "periodo"                 varchar(4)  not null,
  "cuil"                    varchar(11) not null,
  "sueldo"                  numeric(18,4) default 0,
  "cuota_sindical"          numeric(18,4) default 0,
  "contribucion_solidaria"  numeric(18,4) default 0,
  "servicios"               numeric(18,4) default 0,
  "ajustes"                 numeric(18,4) default 0,
  "enviado"                 integer default 0
);

-- Every read, replace and send of a period picks its lines by period, among all the
-- periods ever saved.
create index "liquidacion_periodo" on "liquidacion" ("periodo");

create table "enviado" (
  "periodo"      varchar(4) not null,
  "fecha_liq"    date,
  "importe"      numeric(18,4) default 0,
  "enviado"      integer default 0,
  "fecha_envio"  date,
  "impresion"    integer default 0,
  "depositado"   integer default 0
);

-- The day each sent period was deposited at the bank; a period without a row is not deposited.
create table "deposito" (
  "periodo"  varchar(4) not null primary key,
  "fecha"    date not null
);

-- Monthly late-payment interest rates the office keeps, each valid from its day until the
-- next row's day.
create table "tasa_interes" (
  "desde"   date not null primary key,
  "tasa"    numeric(18,4) default 0 not null,
  "fuente"  varchar(60) default '' not null
);

-- Every completed sending of a period, as it was sent ("numero" 1, 2, ... within the
-- period), with its lines and the slips printed for it. Rows are only ever added: a
-- correction of a sent period is a new sending, never a change to an earlier one.
create table "historial_envios" (
  "periodo"         varchar(4)  not null,
  "numero"          integer     not null,
  "fecha"           timestamp   not null,
  "legajos"         integer default 0,
  "lineas"          integer default 0,
  "sueldos"         numeric(18,4) default 0,
  "cuotas"          numeric(18,4) default 0,
  "contribuciones"  numeric(18,4) default 0,
  "servicios"       numeric(18,4) default 0,
  "ajustes"         numeric(18,4) default 0,
  "archivo"         varchar(80) default '' not null,
  "sha256"          varchar(64) default '' not null,
  primary key ("periodo", "numero")
);

create table "historial_lineas" (
  "periodo"                 varchar(4)  not null,
  "numero"                  integer     not null,
  "cuil"                    varchar(11) not null,
  "nombre"                  varchar(40) default '' not null,
  "afiliado"                integer default 0,
  "sueldo"                  numeric(18,4) default 0,
  "cuota_sindical"          numeric(18,4) default 0,
  "contribucion_solidaria"  numeric(18,4) default 0,
  "servicios"               numeric(18,4) default 0,
  "ajustes"                 numeric(18,4) default 0,
  primary key ("periodo", "numero", "cuil")
);

-- An employee's certificate reads every period by CUIL.
create index "historial_lineas_cuil" on "historial_lineas" ("cuil");

create table "historial_boletas" (
  "periodo"         varchar(4)  not null,
  "numero"          integer     not null,
  "fecha"           timestamp   not null,
  "importe"         numeric(18,4) default 0,
  "complementaria"  integer default 0
);

-- A sending whose commit on the union's server is under way: committed on its own just before
-- that commit, removed in the transaction that marks the period as sent. A row found at any
-- other time is a sending cut off there: the next start or sending asks the union's server,
-- by the sending's transaction there, whether it holds it.
create table "envio_pendiente" (
  "periodo"      varchar(4)  not null primary key,
  "numero"       integer     not null,
  "transaccion"  bigint      not null,
  "cuit"         varchar(11) not null,
  "fecha"        timestamp   not null,
  "sha256"       varchar(64) default '' not null
);
